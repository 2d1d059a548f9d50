/*
 * Windows versions of system error text, the last OS error code and the current local time.
 */
#include <windows.h>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace rtl {

// Gives the system's text for code with trailing spaces, line breaks and periods removed, so "The
// system cannot find the file specified.\r\n" ends at "specified". An unknown code gives n = 0 and
// so an empty string.
std::string SysErrorMessage(int code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out(text ? text : "", n);
  LocalFree(text);
  while (!out.empty() && (static_cast<unsigned char>(out.back()) <= ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

int GetLastOSError() {
  return static_cast<int>(GetLastError());
}

// Adds the local date and the local time of day, down to milliseconds, into one TDateTime.
TDateTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return EncodeDate(t.wYear, t.wMonth, t.wDay) +
         EncodeTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

}  // namespace rtl
