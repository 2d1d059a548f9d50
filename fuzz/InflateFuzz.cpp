// The inflate driver through the engine: the input (after a 4-byte declared
// size and 4-byte CRC-32) is the deflated data of a one-entry archive.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in{data, size};
  fuzz::TRawEntry entry;
  entry.Method = 8;
  entry.UncompressedSize = in.Le32() & 0xFFFFF;  // at most 1 MiB on disk per run
  entry.Crc = in.Le32();
  entry.Data = in.Rest();
  const std::vector<uint8_t> archive = fuzz::ArchiveOf(entry);
  fuzz::ExtractArchive(archive.data(), archive.size(), "");
  return 0;
}
