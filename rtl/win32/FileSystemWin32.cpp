/*
 * File primitives over the Windows ANSI API, where names pass through unchanged and attributes are
 * the system's own bits. Times convert between UTC file times and DOS date-times in local time,
 * the date in the high word and the time in the low word. FindFirst, FindNext and FindClose share
 * a heap FindState kept in TSearchRec::FindHandle: FindFirst makes it, FindClose frees it and
 * clears the handle, and FindFirst frees it itself when no entry is left to report. Entries that
 * carry an excluded attribute are skipped.
 */
#include <windows.h>

#include <vector>

#include "rtl/FileSystem.h"

namespace rtl {

namespace {

// The DOS date-time (local time) of a file time, or -1 outside 1980..2107.
int32_t DosDateTimeOf(const FILETIME& utc) {
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
}

// Undoes DosDateTimeOf: the high word is read as the date and the low word as the time, both
// local, then turned into UTC; false when either conversion fails.
bool FileTimeOf(int32_t dosDateTime, FILETIME& utc) {
  auto v = static_cast<uint32_t>(dosDateTime);
  FILETIME local;
  return DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v & 0xFFFF), &local) &&
         LocalFileTimeToFileTime(&local, &utc);
}

bool GetAttributeData(const std::string& name, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) != 0;
}

// Owned through TSearchRec::FindHandle; ExcludeAttr holds the attribute bits an entry must not
// have to be reported.
struct FindState {
  HANDLE Handle;
  uint32_t ExcludeAttr;
};

void FillSearchRec(const WIN32_FIND_DATAA& data, TSearchRec& rec) {
  rec.Name = data.cFileName;
  rec.Attr = data.dwFileAttributes;
  // The size comes in two 32-bit halves, e.g. high 1 and low 16 give 4294967312.
  rec.Size = static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  rec.Time = DosDateTimeOf(data.ftLastWriteTime);
}

}  // namespace

// Windows takes the names as they are.
std::string ToSystemPath(const std::string& path) {
  return path;
}

bool FileExists(const std::string& name) {
  DWORD attr = GetFileAttributesA(name.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& name) {
  DWORD attr = GetFileAttributesA(name.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const std::string& dir) {
  return CreateDirectoryA(dir.c_str(), nullptr) != 0;
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  if (DirectoryExists(dir)) return true;
  std::string path = ExcludeTrailingPathDelimiter(dir);
  std::string parent = ExtractFileDir(path);
  // Missing parents are made first by recursion; the parent != path test ends it where the parent
  // of a path is the path itself.
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // Another process may have made it meanwhile: what counts is that it exists.
  return CreateDir(path) || DirectoryExists(path);
}

bool RemoveDir(const std::string& dir) {
  return RemoveDirectoryA(ExcludeTrailingPathDelimiter(dir).c_str()) != 0;
}
bool DeleteFile(const std::string& name) {
  return DeleteFileA(name.c_str()) != 0;
}
bool RenameFile(const std::string& oldName, const std::string& newName) {
  return MoveFileA(oldName.c_str(), newName.c_str()) != 0;
}

int32_t FileGetAttr(const std::string& name) {
  DWORD attr = GetFileAttributesA(name.c_str());
  return attr == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attr);
}

bool FileSetAttr(const std::string& name, uint32_t attr) {
  return SetFileAttributesA(name.c_str(), attr) != 0;
}

int32_t FileAge(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetAttributeData(name, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return DosDateTimeOf(data.ftLastWriteTime);
}

int32_t FileGetDate(THandle handle) {
  FILETIME write;
  if (!GetFileTime(handle, nullptr, nullptr, &write)) return -1;
  return DosDateTimeOf(write);
}

bool FileSetDate(THandle handle, int32_t dosDateTime) {
  FILETIME utc;
  return FileTimeOf(dosDateTime, utc) && SetFileTime(handle, nullptr, nullptr, &utc);
}

bool FileSetDate(const std::string& name, int32_t dosDateTime) {
  // Backup semantics let the call open folders too.
  HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool done = FileSetDate(h, dosDateTime);
  CloseHandle(h);
  return done;
}

int64_t FileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetAttributeData(name, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

bool FileFlush(THandle handle) {
  return FlushFileBuffers(handle) != 0;
}

int32_t FindFirst(const std::string& path, uint32_t attr, TSearchRec& rec) {
  WIN32_FIND_DATAA data;
  rec.FindHandle = nullptr;
  HANDLE h = FindFirstFileA(path.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return GetLastOSError();
  // Only hidden, system, volume-ID and directory entries can be left out: each of these four bits
  // not in attr excludes entries carrying it, so attr 0 skips folders and hidden files.
  auto* state = new FindState{h, ~attr & (faHidden | faSysFile | faVolumeID | faDirectory)};
  rec.FindHandle = state;
  // The first entry found may be excluded; the search then goes on, and on failure the state is
  // freed here so the caller needs no FindClose.
  if (data.dwFileAttributes & state->ExcludeAttr) {
    int32_t result = FindNext(rec);
    if (result != 0) FindClose(rec);
    return result;
  }
  FillSearchRec(data, rec);
  return 0;
}

int32_t FindNext(TSearchRec& rec) {
  auto* state = static_cast<FindState*>(rec.FindHandle);
  if (!state) return ERROR_INVALID_HANDLE;
  WIN32_FIND_DATAA data;
  do {
    // The system's error is returned as it stands, also when no files are left; the state stays
    // until FindClose.
    if (!FindNextFileA(state->Handle, &data)) return GetLastOSError();
  } while (data.dwFileAttributes & state->ExcludeAttr);
  FillSearchRec(data, rec);
  return 0;
}

void FindClose(TSearchRec& rec) {
  auto* state = static_cast<FindState*>(rec.FindHandle);
  if (!state) return;
  ::FindClose(state->Handle);
  delete state;
  rec.FindHandle = nullptr;
}

std::string GetCurrentDir() {
  // The first call gives the size needed with its terminator; the second returns the length
  // copied.
  DWORD n = GetCurrentDirectoryA(0, nullptr);
  std::vector<char> buf(n + 1);
  n = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  return std::string(buf.data(), n);
}

bool SetCurrentDir(const std::string& dir) {
  return SetCurrentDirectoryA(dir.c_str()) != 0;
}

std::string GetTempDir() {
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buf, buf);
  // A result above MAX_PATH means the buffer was too small, and the path is then taken as empty.
  return IncludeTrailingPathDelimiter(std::string(buf, n <= MAX_PATH ? n : 0));
}

std::string ExpandFileName(const std::string& s) {
  DWORD n = GetFullPathNameA(s.c_str(), 0, nullptr, nullptr);
  // A name that cannot be resolved is returned unchanged.
  if (n == 0) return s;
  std::vector<char> buf(n + 1);
  n = GetFullPathNameA(s.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  return std::string(buf.data(), n);
}

std::string GetDriveDir(uint8_t drive) {
  if (drive == 0) return GetCurrentDir();
  if (drive > 26) return std::string();
  std::string root(1, static_cast<char>('A' + drive - 1));
  root += ':';
  // "X:." resolves to the folder the process last used on drive X.
  std::string dir = ExpandFileName(root + '.');
  // Falls back to the drive root, e.g. "C:\", when the expansion is too short or does not begin
  // with the same two characters.
  return dir.size() >= 3 && dir.compare(0, 2, root) == 0 ? dir : root + '\\';
}

TDriveType QueryDriveType(const std::string& root) {
  // The code from GetDriveTypeA is taken as the TDriveType value without any mapping.
  return static_cast<TDriveType>(GetDriveTypeA(root.c_str()));
}

}  // namespace rtl
