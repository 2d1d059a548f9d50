// Code pages on Windows: the process's ANSI and OEM code pages, through
// UTF-16 so that double-byte code pages convert as well.
#include <windows.h>

#include "rtl/CodePages.h"

namespace rtl {

namespace {

std::wstring ToWide(UINT codePage, const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Characters without an equivalent become the code page's default character.
std::string FromWide(UINT codePage, const std::wstring& s) {
  if (s.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::string OemToAnsi(const std::string& oem) {
  return FromWide(CP_ACP, ToWide(CP_OEMCP, oem));
}
std::string AnsiToOem(const std::string& ansi) {
  return FromWide(CP_OEMCP, ToWide(CP_ACP, ansi));
}

std::string CodePointToAnsi(char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return "?";
  std::wstring wide;
  if (cp < 0x10000) {
    wide += static_cast<wchar_t>(cp);
  } else {
    wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  // A character the code page lacks becomes one default character, even when
  // it takes two UTF-16 units.
  BOOL usedDefault = FALSE;
  CPINFO info;
  if (GetACP() != CP_UTF8 && GetCPInfo(CP_ACP, &info) &&
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          nullptr, &usedDefault) > 0 &&
      usedDefault)
    return std::string(1, static_cast<char>(info.DefaultChar[0]));
  return FromWide(CP_ACP, wide);
}

std::string AnsiLowerCase(const std::string& s) {
  std::string out = s;
  if (!out.empty()) CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

std::string AnsiUpperCase(const std::string& s) {
  std::string out = s;
  if (!out.empty()) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

std::wstring AnsiToWide(const std::string& s) {
  return ToWide(CP_ACP, s);
}
std::string WideToAnsi(const std::wstring& s) {
  return FromWide(CP_ACP, s);
}

}  // namespace rtl
