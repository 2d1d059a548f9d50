/*
 * Positioned reads and writes over pread and pwrite, which take the offset in each call; an
 * interrupted call is retried and a short transfer goes on with the rest.
 */
#include <unistd.h>

#include <cerrno>

#include "rtl/FileAt.h"

namespace rtl {

size_t ReadFileAt(THandle file, int64_t offset, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(file, buffer + done, count - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (zero) or an error stops the read, so the caller sees only a count below the one
    // asked for.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool WriteFileAt(THandle file, int64_t offset, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(file, data + done, count - done,
                             static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace rtl
