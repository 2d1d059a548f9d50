/*
 * Positioned reads and writes over ReadFile and WriteFile, each given its offset through an
 * OVERLAPPED structure and split into pieces of at most MaxPiece bytes; a short transfer continues
 * with the rest at the next offset.
 */
#include <windows.h>

#include "rtl/FileAt.h"

namespace rtl {

namespace {

// Splits a 64-bit offset into two DWORD halves, e.g. 0x100000010 gives Offset 0x10 and OffsetHigh
// 1.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// One call moves at most this much, well within a DWORD.
constexpr size_t MaxPiece = 1u << 30;

}  // namespace

size_t ReadFileAt(THandle file, int64_t offset, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(done));
    DWORD got = 0;
    const auto n = static_cast<DWORD>(count - done < MaxPiece ? count - done : MaxPiece);
    // An error or zero bytes (end of file) ends the read with the count so far.
    if (!ReadFile(file, buffer + done, n, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

bool WriteFileAt(THandle file, int64_t offset, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(done));
    DWORD written = 0;
    const auto n = static_cast<DWORD>(count - done < MaxPiece ? count - done : MaxPiece);
    if (!WriteFile(file, data + done, n, &written, &at) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace rtl
