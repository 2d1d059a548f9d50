/*
 * System error text, the last error code and the current local time, over strerror, errno and the
 * realtime clock.
 */
#include <cerrno>
#include <cstring>
#include <ctime>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace rtl {

std::string SysErrorMessage(int code) {
  std::string text = std::strerror(code);
  // Trailing blanks, control characters and full stops are cut, so the text can sit inside a
  // longer message.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

int GetLastOSError() {
  return errno;
}

TDateTime Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  // A leap second (tm_sec 60) is held at 59, and nanoseconds become whole milliseconds, e.g.
  // 999999999 gives 999.
  return EncodeDate(static_cast<uint16_t>(local.tm_year + 1900),
                    static_cast<uint16_t>(local.tm_mon + 1), static_cast<uint16_t>(local.tm_mday)) +
         EncodeTime(static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                    static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                    static_cast<uint16_t>(ts.tv_nsec / 1000000));
}

}  // namespace rtl
