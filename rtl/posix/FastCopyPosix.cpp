// Mapped views and in-kernel copies on POSIX systems.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/FastCopy.h"

namespace rtl {

TFileView::TFileView(THandle file, int64_t offset, size_t count) {
  if (count == 0 || offset < 0) return;
  const auto page = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
  const int64_t start = offset - offset % page;
  const auto lead = static_cast<size_t>(offset - start);
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  // The view is read once from start to end: fault it in with one call.
  flags |= MAP_POPULATE;
#endif
  void* base = mmap(nullptr, lead + count, PROT_READ, flags, file, static_cast<off_t>(start));
  if (base == MAP_FAILED) return;
  FBase = base;
  FLength = lead + count;
  FData = static_cast<const uint8_t*>(base) + lead;
}

TFileView::~TFileView() {
  if (FBase) munmap(FBase, FLength);
}

namespace {

bool WriteAt(THandle target, int64_t offset, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t n = pwrite(target, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool CopyFileBytes(THandle source, int64_t sourceOffset, THandle target, int64_t targetOffset,
                   const uint8_t* data, size_t count) {
#ifdef __linux__
  off_t in = static_cast<off_t>(sourceOffset);
  off_t out = static_cast<off_t>(targetOffset);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = copy_file_range(source, &in, target, &out, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    // Not supported between these files (other file system, old kernel, ...),
    // or the source ended early: the rest is written from the view.
    if (n <= 0) {
      if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
          errno != EBADF)
        return false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return WriteAt(target, targetOffset + static_cast<int64_t>(done), data + done, count - done);
#else
  (void)source;
  (void)sourceOffset;
  return WriteAt(target, targetOffset, data, count);
#endif
}

}  // namespace rtl
