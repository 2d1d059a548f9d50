#include <windows.h>

#include "rtl/Classes.h"

namespace rtl {

THandle InvalidHandle() {
  return INVALID_HANDLE_VALUE;
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
  DWORD n = 0;
  if (count <= 0 || !ReadFile(FHandle, buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  DWORD n = 0;
  if (count <= 0 || !WriteFile(FHandle, buffer, static_cast<DWORD>(count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
  // FILE_BEGIN, FILE_CURRENT and FILE_END are 0, 1 and 2, like the origins.
  LARGE_INTEGER distance, reached;
  distance.QuadPart = offset;
  if (origin < soBeginning || origin > soEnd ||
      !SetFilePointerEx(FHandle, distance, &reached, static_cast<DWORD>(origin)))
    return -1;
  return reached.QuadPart;
}

void THandleStream::SetSize(int64_t newSize) {
  // The end of file is set at the file pointer, which stays at the new size.
  if (Seek(newSize, soBeginning) != newSize || !SetEndOfFile(FHandle))
    throw EOSError(SysErrorMessage(GetLastOSError()));
}

namespace {

// Windows refuses to write to a read-only file, but a file system that keeps
// the attribute in POSIX mode bits lets an administrator through; asking
// first gives the same answer everywhere.
bool IsReadOnlyFile(const std::string& fileName) {
  DWORD attr = GetFileAttributesA(fileName.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) &&
         !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(fileName) {
  static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  // Sharing modes by (mode >> 4): compatibility and exclusive share nothing.
  static constexpr DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE};
  if (mode == fmCreate) {
    if (IsReadOnlyFile(fileName))
      SetLastError(ERROR_ACCESS_DENIED);
    else
      FHandle = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE)
      throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(),
                                 SysErrorMessage(GetLastOSError()).c_str()));
    return;
  }
  unsigned access = mode & 3, share = (mode & 0xF0) >> 4;
  if (access > fmOpenReadWrite || share > 4)
    SetLastError(ERROR_INVALID_PARAMETER);
  else if (access != fmOpenRead && IsReadOnlyFile(fileName))
    SetLastError(ERROR_ACCESS_DENIED);
  else
    FHandle = CreateFileA(fileName.c_str(), kAccess[access], kShare[share], nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FHandle == INVALID_HANDLE_VALUE)
    throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(),
                             SysErrorMessage(GetLastOSError()).c_str()));
}

TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

}  // namespace rtl
