// Hostile archives built in memory: names that try to leave the destination,
// sizes, offsets and counts that point past the data, damaged extra fields
// and decoder streams that cannot decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

// An archive of one entry named name with the data "x", stored.
std::string OneEntryNamed(const std::string& name, uint16_t flags = 0);

// One stored entry of 5 bytes declaring 4 GiB - 16 uncompressed.
std::string HugeDeclaredSize();
// A deflated entry of 5 bytes declaring 4 GiB - 16 uncompressed.
std::string HugeDeclaredSizeDeflated();
// Two central headers with different names pointing at one local header.
std::string OverlappingEntries();
// One local header and two central headers pointing at it, each with the
// CRC and size of the data they share: the same data under two names.
std::string OverlappingSameData();
// A ZIP64 end record claiming 10 million entries in a directory of one.
std::string MillionsOfEntries();
// The end record's central offset points 2 GiB past the end of the file.
std::string CentralOffsetOutside();
// The ZIP64 locator points past the end of the file.
std::string Zip64LocatorOutside();
// A ZIP64 extra field giving the local header offset 1 TiB past the end.
std::string Zip64LocalOffsetOutside();
// A central extra field whose block declares more data than the field holds.
std::string ExtraBlockPastItsField();
// An entry nested depth folders deep, each folder name folderLength long.
std::string DeepNesting(int depth, int folderLength);
// The last entry declares 1 MB of compressed data in a file far shorter.
std::string CompressedSizePastEnd();
// Imploded entries whose length tree over- or under-subscribes the code.
std::string ExplodeOverSubscribed();
std::string ExplodeUnderSubscribed();
// A shrunk entry whose code chain refers to itself.
std::string ShrinkEndlessChain();
// AES entries: strength byte 4; a field of 5 bytes instead of 7.
std::string AesBadStrength();
std::string AesShortField();
// Three streamed entries and no central directory; the middle one, with the
// given flags besides the descriptor bit, has no data descriptor, so where
// its data end cannot be found.
std::string DataEndNotFound(uint16_t flags = 0);

// Every archive above under a label, names first: what a suite runs a whole
// tool over. The ones without a directory need the repair mode.
struct THostileArchive {
  std::string Label;
  std::string Bytes;
  bool NeedsRepair = false;
};
std::vector<THostileArchive> Catalogue();

}  // namespace hostile
