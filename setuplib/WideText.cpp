/*
 * Converts between the ANSI code page and UTF-16 and builds extended-length paths for the wide
 * file functions. Each conversion first asks the system for the length, then converts into a
 * buffer of exactly that size.
 */
#include "setuplib/WideText.h"

namespace setuplib {

std::wstring ToWide(const std::string& ansi) {
  // A zero length would make the sizing call fail, so empty input returns at once.
  if (ansi.empty()) return {};
  // The length is passed explicitly, so no terminator is counted and the result has no trailing
  // null.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
  return w;
}

std::string FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring LongPath(const std::string& ansi) {
  std::wstring w = ToWide(ansi);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  // E.g. "C:/A/b" becomes "\\?\C:\A\b", and "\\srv\share" becomes "\\?\UNC\srv\share"; paths
  // already starting "\\?" or "\\." are neither and come back unchanged.
  bool driveAbsolute = w.size() >= 3 && w[1] == L':' && w[2] == L'\\';
  bool unc = w.size() > 2 && w[0] == L'\\' && w[1] == L'\\' && w[2] != L'?' && w[2] != L'.';
  // The extended form takes the path verbatim: only resolved paths qualify.
  if (w.find(L"\\.\\") != std::wstring::npos || w.find(L"\\..") != std::wstring::npos) return w;
  if (driveAbsolute) return L"\\\\?\\" + w;
  if (unc) return L"\\\\?\\UNC\\" + w.substr(2);
  return w;
}

}  // namespace setuplib
