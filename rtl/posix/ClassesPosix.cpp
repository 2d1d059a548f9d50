#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/Classes.h"
#include "rtl/FileSystem.h"

namespace rtl {

THandle InvalidHandle() {
  return -1;
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n =
        ::read(FHandle, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done,
                        static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < soBeginning || origin > soEnd) return -1;
  return ::lseek(FHandle, offset, kWhence[origin]);
}

void THandleStream::SetSize(int64_t newSize) {
  // As on Windows, where the end of file is set at the file pointer, the
  // position ends up at the new size.
  if (::ftruncate(FHandle, newSize) != 0 || Seek(newSize, soBeginning) != newSize)
    throw EOSError(SysErrorMessage(errno));
}

// Sharing (mode bits 4-6) cannot be enforced by open(2): POSIX has no
// mandatory locks between unrelated opens, so those bits are accepted and
// ignored here. The read-only attribute is enforced as Windows does: a file
// without write bits cannot be opened for writing or replaced, even by root.
TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(-1), FFileName(fileName) {
  std::string path = ToSystemPath(fileName);
  bool create = mode == fmCreate;
  int access = mode & 3;
  if (create) {
    // Most files created are new: exclusive creation needs no checks before
    // it, and an existing file takes the checked path below.
    FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FHandle >= 0) return;
  }
  int err = 0;
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (!create && (access > fmOpenReadWrite || (mode & 0xF0) > fmShareDenyNone)) {
    err = EINVAL;
  } else if (exists && S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (exists && (create || access != fmOpenRead) && (st.st_mode & 0222) == 0) {
    err = EACCES;
  } else {
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int flags = create ? O_RDWR | O_CREAT | O_TRUNC : kAccess[access];
    FHandle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (FHandle < 0) err = errno;
  }
  if (err == 0) return;
  if (create)
    throw EFCreateError(
        Format("Cannot create file \"%s\". %s", fileName.c_str(), SysErrorMessage(err).c_str()));
  throw EFOpenError(
      Format("Cannot open file \"%s\". %s", fileName.c_str(), SysErrorMessage(err).c_str()));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

}  // namespace rtl
