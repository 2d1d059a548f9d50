// File and folder primitives with Windows semantics on every system.
// Paths are Windows-style ("C:\dir\file", "dir\file"); on POSIX a backslash
// becomes '/' at the system call and nowhere else (see posix/).
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"

#ifdef _WIN32
// <windows.h> renames DeleteFile to DeleteFileA. Taking it in here, before the
// declarations, removes the macro once and for all (the header's guard keeps
// it from coming back), so rtl::DeleteFile has one name in every file.
#include <windows.h>
#undef DeleteFile
#endif

namespace rtl {

// File attributes (Windows values).
enum : uint32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faNormal = 0x80,
  faSymLink = 0x400,  // reparse point: symbolic link or junction
  faAnyFile = 0x1FF,
};

bool FileExists(const std::string& name);       // an existing non-folder
bool DirectoryExists(const std::string& name);  // an existing folder
bool CreateDir(const std::string& dir);
bool ForceDirectories(const std::string& dir);  // creates every missing level
bool RemoveDir(const std::string& dir);         // an empty folder, or a link to one
bool DeleteFile(const std::string& name);
bool RenameFile(const std::string& oldName, const std::string& newName);
// Attributes as a Windows bit set, or -1 when the path does not exist.
int32_t FileGetAttr(const std::string& name);
bool FileSetAttr(const std::string& name, uint32_t attr);
// Last-write time as a DOS date-time (local time), or -1.
int32_t FileAge(const std::string& name);
int32_t FileGetDate(THandle handle);
// Sets the last-write time of an open file from a DOS date-time (local time).
bool FileSetDate(THandle handle, int32_t dosDateTime);
bool FileSetDate(const std::string& name, int32_t dosDateTime);
int64_t FileSize(const std::string& name);  // -1 when absent
// Commits an open file's data to the disk (FlushFileBuffers / fsync).
bool FileFlush(THandle handle);

struct TSearchRec {
  int32_t Time = 0;  // DOS date-time
  int64_t Size = 0;
  uint32_t Attr = 0;
  std::string Name;  // name only, no folder
  void* FindHandle = nullptr;
};
// Find-first/find-next over a folder: path is "dir\*" or "dir\*.ext"; attr
// selects the extra kinds of entry beyond normal files (faDirectory, ...).
// Returns 0 on success. "." and ".." are reported as Windows does.
int32_t FindFirst(const std::string& path, uint32_t attr, TSearchRec& rec);
int32_t FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);
std::string GetTempDir();  // with a trailing backslash
// Current folder on a drive (0 the current drive, 1 A, 2 B, ...); a drive
// without one gives its root ("X:\").
std::string GetDriveDir(uint8_t drive);

// Kinds of drive, numbered as GetDriveTypeA numbers them.
enum TDriveType : uint32_t {
  dtUnknown = 0,
  dtNoRootDir = 1,
  dtRemovable = 2,
  dtFixed = 3,
  dtRemote = 4,
  dtCDROM = 5,
  dtRamDisk = 6,
};
// What kind of drive a root path ("C:\") names. On POSIX a root is a mount
// point (see posix/DrivesPosix.cpp).
TDriveType QueryDriveType(const std::string& root);
// The volume label of a root, "" for a volume without one; false when the
// system has no volume information for the path. Each system half defines it
// in a unit of its own, so that a test program can link a stand-in for drives
// whose label it cannot set.
bool QueryVolumeLabel(const std::string& root, std::string& label);

// Path text helpers (pure, no system calls).
std::string IncludeTrailingPathDelimiter(const std::string& s);
std::string ExcludeTrailingPathDelimiter(const std::string& s);
std::string ExtractFilePath(const std::string& s);  // up to and with the last '\' or ':'
std::string ExtractFileDir(const std::string& s);   // the same without a trailing '\'
std::string ExtractFileName(const std::string& s);
std::string ExtractFileExt(const std::string& s);  // with the dot
std::string ChangeFileExt(const std::string& s, const std::string& ext);
std::string ExtractFileDrive(const std::string& s);  // "C:" or "\\server\share", else ""
std::string ExpandFileName(const std::string& s);    // absolute, "." and ".." resolved

// Converts a Windows-style path to the system's form (identity on Windows).
std::string ToSystemPath(const std::string& path);

}  // namespace rtl
