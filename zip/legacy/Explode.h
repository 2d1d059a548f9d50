// Decoder of the imploding method (method 6): a 4 KiB or 8 KiB sliding
// dictionary whose literals, lengths and distances are coded with
// Shannon-Fano trees sent at the start of the entry's data.
#pragma once

#include <array>
#include <cstdint>

#include "zip/model/ZipPipeline.h"

namespace zip {

constexpr int MaxCodeLength = 16;

// Upper bound on the entries of a two-level table for a complete code of n
// symbols with a root of rootBits: the root, plus for each sub-table width d
// the first sub-table of that width (2^d entries) and the later ones, which
// (codes being in canonical order) hold only codes of one length, one entry
// per symbol, so n entries at most together.
constexpr uint32_t TableCapacity(uint32_t n, uint32_t rootBits) {
  uint32_t total = 1u << rootBits;
  for (uint32_t d = 1; d <= MaxCodeLength - rootBits; ++d) total += (1u << d) + n;
  return total;
}

// Two-level decoding table of one tree. Codes are looked up with the stream's
// bits inverted, least significant bit first.
struct TDecodeTable {
  struct TEntry {
    uint16_t Value;    // the symbol, or the start of a sub-table
    uint8_t Bits;      // bits consumed at this level
    uint8_t SubWidth;  // non-zero: Value is a sub-table of 2^SubWidth entries
  };
  uint32_t RootBits = 0;
  std::array<TEntry, TableCapacity(256, 9)> Entries;
};

// Reads one tree description of n symbols (n at most 256) into lengths;
// false when the runs describe more or fewer than n symbols or the input
// ends inside the description.
bool ReadTree(TZipPipeline& p, int n, uint8_t* lengths);

// Builds the table of the code given by n lengths (1 to 16 bits). Refuses,
// before filling anything, a set of lengths that over-subscribes the code
// space or leaves part of it unused, so every bit pattern decodes.
bool BuildDecoder(const uint8_t* lengths, int n, int rootBits, TDecodeTable& table);

// Decodes the entry (flags bit 1: 8 KiB dictionary, bit 2: three trees)
// until its uncompressed size is produced, then flushes the output. An
// invalid tree ends it at once with nothing output.
void Explode(TZipPipeline& p);

}  // namespace zip
