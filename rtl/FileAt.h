// Reading and writing an open file at a given offset in one call, for bulk
// copies that bypass buffered streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/Classes.h"

namespace rtl {

// Reads up to count bytes at offset; the number read, short only at the end
// of the file or on an error.
size_t ReadFileAt(THandle file, int64_t offset, uint8_t* buffer, size_t count);
// Writes count bytes at offset; false when not all could be written.
bool WriteFileAt(THandle file, int64_t offset, const uint8_t* data, size_t count);

// The file position these leave behind is unspecified: a stream over the
// same handle must be told where it stands afterwards.

}  // namespace rtl
