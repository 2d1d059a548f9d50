// Windows maps no views: the engine keeps its buffered copy there.
#include <windows.h>

#include "rtl/FastCopy.h"

namespace rtl {

// The handle, offset and count are ignored: no view is mapped here.
TFileView::TFileView(THandle, int64_t, size_t) {}

TFileView::~TFileView() = default;

// The source handle and offset go unused, and the bytes always come from data, written at
// OVERLAPPED offsets in pieces of at most 0x40000000 bytes so each count fits a DWORD.
bool CopyFileBytes(THandle, int64_t, THandle target, int64_t targetOffset, const uint8_t* data,
                   size_t count) {
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(targetOffset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(targetOffset) >> 32);
    DWORD written = 0;
    const auto n = static_cast<DWORD>(count < 0x40000000u ? count : 0x40000000u);
    // A zero-byte write is failure, so the loop always progresses.
    if (!WriteFile(target, data, n, &written, &at) || written == 0) return false;
    data += written;
    targetOffset += written;
    count -= written;
  }
  return true;
}

}  // namespace rtl
