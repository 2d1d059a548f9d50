// File primitives over POSIX calls, with the meaning they have on Windows.
//
// Paths: a backslash becomes '/' in ToSystemPath and nowhere else; paths that
// come back from the system (current and temporary folder) are given with
// backslashes. A drive-qualified name ("C:\x", "C:x") or a UNC name
// ("\\server\share") has no counterpart here: it maps to the empty path,
// which names nothing, so such a file never exists and cannot be created.
//
// Attributes: faDirectory; faReadOnly for a non-folder without any write
// bit; faSymLink for a symbolic link (with faDirectory when it leads to a
// folder); faNormal when nothing else applies. Setting attributes changes
// only the write bits of a non-folder: a read-only folder does not stop
// files being made in it on Windows, so the bit is ignored for folders, and
// links are left alone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "rtl/FileSystem.h"

namespace rtl {

namespace {

std::string FromSystemPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The DOS date-time (local time) of a time stamp, or -1 outside 1980..2107.
int32_t DosDateTimeOf(time_t t) {
  tm local;
  if (!localtime_r(&t, &local) || local.tm_year < 80 || local.tm_year > 207) return -1;
  uint32_t date =
      static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                        (local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
  return static_cast<int32_t>(date << 16 | time);
}

// The last-write time to set for a DOS date-time; false when it is no valid date.
bool ModifyTimesOf(int32_t dosDateTime, timespec (&times)[2]) {
  auto v = static_cast<uint32_t>(dosDateTime);
  tm local{};
  local.tm_year = static_cast<int>((v >> 25) + 80);
  local.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((v >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((v >> 11) & 0x1F);
  local.tm_min = static_cast<int>((v >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(v & 0x1F) * 2;
  local.tm_isdst = -1;
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59)
    return false;
  int wantedDay = local.tm_mday;
  time_t t = mktime(&local);
  if (t == -1 || local.tm_mday != wantedDay) return false;  // 31 February and the like
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the last-access time stays
  times[1].tv_sec = t;
  times[1].tv_nsec = 0;
  return true;
}

bool IsReadOnly(const struct stat& st) {
  return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
}

uint32_t AttrOf(const std::string& path, const struct stat& lst) {
  if (S_ISLNK(lst.st_mode)) {
    struct stat target;
    bool toFolder = ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return toFolder ? faSymLink | faDirectory : uint32_t{faSymLink};
  }
  if (S_ISDIR(lst.st_mode)) return faDirectory;
  return IsReadOnly(lst) ? faReadOnly : faNormal;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Windows file-name masks: '*' any run, '?' one character, letters matched
// without regard to ASCII case (as on Windows' file systems).
bool MatchesMask(const char* mask, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*mask == '*') {
      star = mask++;
      resume = name;
    } else if (*mask == '?' || (*mask && LowerAscii(*mask) == LowerAscii(*name))) {
      ++mask;
      ++name;
    } else if (star) {
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == 0;
}

// Makes the missing folders of a system path level by level, each one made
// and opened relative to the one above it. The system then never walks the
// whole path again for each level, so deep paths cost time linear in their
// depth. Links on the way are followed, as in any path.
bool MakeFolderLevels(const std::string& path) {
  constexpr int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int at = AT_FDCWD;
  if (path[0] == '/' && (at = ::open("/", flags)) < 0) return false;
  bool ok = true;
  for (size_t start = 0; ok && start < path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    int next = ::openat(at, name.c_str(), flags);
    // Made meanwhile by another process is as good as made here.
    if (next < 0 && errno == ENOENT && (::mkdirat(at, name.c_str(), 0777) == 0 || errno == EEXIST))
      next = ::openat(at, name.c_str(), flags);
    if (at != AT_FDCWD) ::close(at);
    at = next;
    ok = next >= 0;
  }
  if (ok && at != AT_FDCWD) ::close(at);
  return ok;
}

struct FindState {
  DIR* Dir;
  std::string Folder;  // system path ending in '/'
  std::string Mask;
  uint32_t ExcludeAttr;
};

}  // namespace

std::string ToSystemPath(const std::string& path) {
  if (!ExtractFileDrive(path).empty()) return std::string();
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(ToSystemPath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& name) {
  struct stat st;
  return ::stat(ToSystemPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& dir) {
  return ::mkdir(ToSystemPath(dir).c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  const std::string path = ToSystemPath(ExcludeTrailingPathDelimiter(dir));
  if (path.empty()) return false;
  // A path too long for the system to name is refused before any level of
  // it is made: nothing could be put into what would be made.
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  // Windows takes no ':' in a name, so no folder named so is made; one that
  // already exists (in the destination's path, say) is no obstacle.
  if (const size_t colon = path.rfind(':'); colon != std::string::npos) {
    const size_t end = path.find('/', colon);
    if (end == std::string::npos || !DirectoryExists(path.substr(0, end))) {
      errno = EINVAL;
      return false;
    }
  }
  // Most often only the last level is missing.
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != ENOENT) return DirectoryExists(dir);  // made meanwhile, or a file in the way
  return MakeFolderLevels(path);
}

bool RemoveDir(const std::string& dir) {
  std::string path = ToSystemPath(ExcludeTrailingPathDelimiter(dir));
  struct stat lst, st;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  if (S_ISLNK(lst.st_mode)) {
    // A link to a folder goes as Windows removes a folder link: the link only.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    return ::unlink(path.c_str()) == 0;
  }
  return ::rmdir(path.c_str()) == 0;
}

bool DeleteFile(const std::string& name) {
  std::string path = ToSystemPath(name);
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  if (S_ISDIR(lst.st_mode) || IsReadOnly(lst)) {
    errno = S_ISDIR(lst.st_mode) ? EISDIR : EACCES;
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
  std::string from = ToSystemPath(oldName), to = ToSystemPath(newName);
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {  // Windows never replaces an existing name
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

int32_t FileGetAttr(const std::string& name) {
  std::string path = ToSystemPath(ExcludeTrailingPathDelimiter(name));
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return -1;
  return static_cast<int32_t>(AttrOf(path, lst));
}

bool FileSetAttr(const std::string& name, uint32_t attr) {
  std::string path = ToSystemPath(ExcludeTrailingPathDelimiter(name));
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  if (S_ISLNK(lst.st_mode) || S_ISDIR(lst.st_mode)) return true;
  mode_t mode = lst.st_mode & 07777;
  mode = (attr & faReadOnly) ? mode & ~0222 : ((mode & 0222) ? mode : mode | S_IWUSR);
  return mode == (lst.st_mode & 07777) || ::chmod(path.c_str(), mode) == 0;
}

int32_t FileAge(const std::string& name) {
  struct stat st;
  if (::stat(ToSystemPath(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return DosDateTimeOf(st.st_mtime);
}

int32_t FileGetDate(THandle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  return DosDateTimeOf(st.st_mtime);
}

bool FileSetDate(THandle handle, int32_t dosDateTime) {
  timespec times[2];
  return ModifyTimesOf(dosDateTime, times) && ::futimens(handle, times) == 0;
}

bool FileSetDate(const std::string& name, int32_t dosDateTime) {
  timespec times[2];
  return ModifyTimesOf(dosDateTime, times) &&
         ::utimensat(AT_FDCWD, ToSystemPath(name).c_str(), times, 0) == 0;
}

int64_t FileSize(const std::string& name) {
  struct stat st;
  if (::stat(ToSystemPath(name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

bool FileFlush(THandle handle) {
  return ::fsync(handle) == 0;
}

int32_t FindFirst(const std::string& path, uint32_t attr, TSearchRec& rec) {
  rec.FindHandle = nullptr;
  std::string mask = ExtractFileName(path);
  std::string folder = ToSystemPath(ExtractFilePath(path));
  if (folder.empty() && !ExtractFilePath(path).empty()) return ENOENT;  // a drive name
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return errno;
  auto* state = new FindState{dir, folder, mask == "*.*" ? "*" : mask,
                              ~attr & (faHidden | faSysFile | faVolumeID | faDirectory)};
  rec.FindHandle = state;
  int32_t result = FindNext(rec);
  if (result != 0) FindClose(rec);
  return result;
}

int32_t FindNext(TSearchRec& rec) {
  auto* state = static_cast<FindState*>(rec.FindHandle);
  if (!state) return EBADF;
  while (dirent* entry = ::readdir(state->Dir)) {
    if (!MatchesMask(state->Mask.c_str(), entry->d_name)) continue;
    std::string full = state->Folder + entry->d_name;
    struct stat lst;
    if (::lstat(full.c_str(), &lst) != 0) continue;  // gone meanwhile
    uint32_t attr = AttrOf(full, lst);
    if (attr & state->ExcludeAttr) continue;
    rec.Name = entry->d_name;
    rec.Attr = attr;
    // Links report their own size and time, never their target's.
    rec.Size = S_ISREG(lst.st_mode) ? lst.st_size : 0;
    rec.Time = DosDateTimeOf(lst.st_mtime);
    return 0;
  }
  return ENOENT;
}

void FindClose(TSearchRec& rec) {
  auto* state = static_cast<FindState*>(rec.FindHandle);
  if (!state) return;
  ::closedir(state->Dir);
  delete state;
  rec.FindHandle = nullptr;
}

std::string GetCurrentDir() {
  std::vector<char> buf(PATH_MAX);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  return FromSystemPath(buf.data());
}

bool SetCurrentDir(const std::string& dir) {
  return ::chdir(ToSystemPath(dir).c_str()) == 0;
}

std::string GetTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(FromSystemPath(tmp && *tmp ? tmp : "/tmp"));
}

std::string GetDriveDir(uint8_t drive) {
  if (drive == 0) return GetCurrentDir();
  if (drive > 26) return std::string();
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

std::string ExpandFileName(const std::string& s) {
  std::string path = s;
  for (char& c : path)
    if (c == '/') c = '\\';
  std::string prefix;
  if (!ExtractFileDrive(path).empty()) {
    prefix = ExtractFileDrive(path);
    path = path.substr(prefix.size());
  } else if (path.empty() || path[0] != '\\') {
    path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  }
  bool trailing = !path.empty() && path.back() == '\\';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = prefix;
  for (const std::string& part : parts) out += '\\' + part;
  if (out.size() == prefix.size() || trailing) out += '\\';
  return out;
}

}  // namespace rtl
