// Finding the end of an entry's data from its data descriptor, for a
// directory rebuilt from local headers: streamed entries (flag bit 3) leave
// their sizes at 0 in the local header and carry the real ones behind the data.
#pragma once

#include <cstdint>
#include <optional>

#include "rtl/Classes.h"
#include "zip/model/ZipObj.h"

namespace zip {

// What a data descriptor says about the entry data in front of it.
struct TDataDescriptor {
  uint32_t Crc32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  int32_t Length = 0;  // 12 or 16 bytes; 20 or 24 with 8-byte sizes
};

// Finds where the data of a streamed entry end, its data starting at
// dataStart, and reads the descriptor there. Deflated data are inflated to
// the end of their stream and the descriptor must agree with what came out;
// otherwise the bytes are searched for a descriptor whose compressed size is
// the distance covered (and, for stored data, whose CRC and size match
// them). A descriptor without signature counts only when a header signature
// or the end of the archive follows it. None when no descriptor is found.
// The stream position afterwards is undefined.
std::optional<TDataDescriptor> FindDataDescriptor(rtl::TStream& stream, int64_t dataStart,
                                                  const TZipHeaderInfo& header);

// The length of the descriptor at pos, behind data whose compressed size is
// known; none when no form agrees with that size.
std::optional<int32_t> DataDescriptorLengthAt(rtl::TStream& stream, int64_t pos,
                                              uint64_t compressedSize, bool wideFirst);

}  // namespace zip
