// ANSI <-> UTF-16 for the W functions the library needs (long paths, COM).
#pragma once

#include <windows.h>

#include <string>

namespace setuplib {

std::wstring ToWide(const std::string& ansi);
std::string FromWide(const std::wstring& wide);
// The extended-length form ("\\?\C:\...", "\\?\UNC\server\share\...") of a
// full path, so that trees deeper than MAX_PATH are reached; other paths are
// only converted.
std::wstring LongPath(const std::string& ansi);

}  // namespace setuplib
