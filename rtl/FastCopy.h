// Copying a byte range from one open file to another without passing it
// through user-space buffers where the system allows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/Classes.h"

namespace rtl {

// A read-only view of [offset, offset + count) of an open file. Data() is
// null when the range could not be mapped (or the system maps nothing here);
// the caller then reads the file the ordinary way. The range must lie within
// the file: touching mapped bytes past its end faults.
class TFileView {
 public:
  TFileView(THandle file, int64_t offset, size_t count);
  ~TFileView();
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  const uint8_t* Data() const { return FData; }

 private:
  void* FBase = nullptr;
  size_t FLength = 0;
  const uint8_t* FData = nullptr;
};

// Writes count bytes at sourceOffset of source, whose contents are data (a
// view of that range), to target at targetOffset; the kernel copies them
// itself where it can, otherwise they are written from data. Neither file's
// position moves. False when not all bytes could be written.
bool CopyFileBytes(THandle source, int64_t sourceOffset, THandle target, int64_t targetOffset,
                   const uint8_t* data, size_t count);

}  // namespace rtl
