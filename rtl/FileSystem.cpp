/*
 * Pure text helpers for Windows-style paths, with no system calls. Most split a path just after
 * its last '\' or ':', found by LastDelimiter. The extension helpers search for '.' together with
 * both delimiters, so a dot inside a folder name never counts as an extension.
 */
#include "rtl/FileSystem.h"

namespace rtl {

namespace {

bool IsDelimiter(char c) {
  return c == '\\' || c == ':';
}

// Index of the last '\' or ':' in s, or npos.
size_t LastDelimiter(const std::string& s) {
  return s.find_last_of("\\:");
}

}  // namespace

std::string IncludeTrailingPathDelimiter(const std::string& s) {
  // An empty string gives "\".
  return !s.empty() && s.back() == '\\' ? s : s + '\\';
}

std::string ExcludeTrailingPathDelimiter(const std::string& s) {
  return !s.empty() && s.back() == '\\' ? s.substr(0, s.size() - 1) : s;
}

std::string ExtractFilePath(const std::string& s) {
  size_t i = LastDelimiter(s);
  // "C:file" gives "C:", because the ':' is the delimiter.
  return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

std::string ExtractFileDir(const std::string& s) {
  size_t i = LastDelimiter(s);
  if (i == std::string::npos) return std::string();
  // Keep the delimiter of a root ("\", "C:\"): the folder is the root itself.
  if (i > 0 && s[i] == '\\' && !IsDelimiter(s[i - 1])) return s.substr(0, i);
  return s.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& s) {
  size_t i = LastDelimiter(s);
  return i == std::string::npos ? s : s.substr(i + 1);
}

std::string ExtractFileExt(const std::string& s) {
  // "dir.x\file" finds the '\' before any dot, so the result is "".
  size_t i = s.find_last_of(".\\:");
  return i != std::string::npos && s[i] == '.' ? s.substr(i) : std::string();
}

std::string ChangeFileExt(const std::string& s, const std::string& ext) {
  size_t i = s.find_last_of(".\\:");
  // A name with no extension gets ext appended.
  if (i == std::string::npos || s[i] != '.') return s + ext;
  return s.substr(0, i) + ext;
}

std::string ExtractFileDrive(const std::string& s) {
  if (s.size() >= 2 && s[1] == ':') return s.substr(0, 2);
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    // \\server\share: up to, not including, the delimiter after the share.
    size_t server = s.find('\\', 2);
    // A '\' right after "\\" means the server name is empty.
    if (server == std::string::npos || server == 2) return std::string();
    size_t share = s.find('\\', server + 1);
    // Without a delimiter after the share, npos keeps the whole string ("\\srv\share").
    return s.substr(0, share);
  }
  return std::string();
}

}  // namespace rtl
