#include <windows.h>

#include <functional>

#include "setuplib/SetupLib.h"
#include "setuplib/WideText.h"

namespace setuplib {

namespace {

std::string WithoutTrailingBackslash(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// Lists every entry of folder but "." and "..", hidden and system ones too.
// visit returns false to stop. False when the listing cannot start.
bool ForEachEntry(const std::wstring& folder,
                  const std::function<bool(const WIN32_FIND_DATAW&)>& visit) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
    if (!visit(fd)) break;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return true;
}

void DeleteTree(const std::wstring& folder, bool recursive) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring full = folder + L"\\" + fd.cFileName;
    bool isDir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    bool isLink = fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!isDir)
      DeleteFileW(full.c_str());  // a read-only or busy file stays
    else if (isLink)
      RemoveDirectoryW(full.c_str());  // the link goes, its target is never entered
    else if (recursive)
      DeleteTree(full, recursive);
    return true;
  });
  RemoveDirectoryW(folder.c_str());  // only when empty by now
}

}  // namespace

void DeleteFolderTree(const std::string& path, bool recursive) {
  std::string folder = WithoutTrailingBackslash(path);
  if (folder.empty()) return;  // would name the root of the current drive
  std::wstring top = LongPath(folder);
  DWORD attr = GetFileAttributesW(top.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveDirectoryW(top.c_str());  // a linked folder: the link goes, never what it points to
    return;
  }
  DeleteTree(top, recursive);
}

bool IsFolderEmpty(const std::string& path) {
  bool empty = true;
  ForEachEntry(LongPath(WithoutTrailingBackslash(path)), [&](const WIN32_FIND_DATAW&) {
    empty = false;
    return false;
  });
  return empty;
}

}  // namespace setuplib
