/*
 * Decodes imploded entries. Explode first reads each tree description byte by byte through
 * ReadTree (the literal tree only when flag bit 2 is set) and turns it into a two-level table with
 * BuildDecoder. Only after that does TBitInput start taking bits, so the trees must be read first.
 * Each later item starts with a flag bit: a literal goes into the TSlidingWindow, otherwise a
 * distance and a length are decoded and copied from the window's history. Finish hands what
 * remains of the window to the output.
 */
#include "zip/legacy/Explode.h"

#include <algorithm>

#include "zip/legacy/SlidingWindow.h"

namespace zip {

namespace {

constexpr uint32_t WindowSize = 32768;
constexpr int LengthSymbols = 64;
constexpr int DistanceSymbols = 64;
constexpr int LiteralSymbols = 256;
constexpr uint32_t LongLengthSymbol = 63;  // followed by 8 more length bits
constexpr int64_t LargeEntry = 200000;     // wider distance root above this
// Every table is stored in an array sized for 256 symbols with a 9-bit root, so the length and
// distance tables must fit in it too.
static_assert(TableCapacity(LengthSymbols, 7) <= TableCapacity(LiteralSymbols, 9) &&
              TableCapacity(DistanceSymbols, 8) <= TableCapacity(LiteralSymbols, 9));

// Reverses the low bits of code, so Reverse(0b110, 3) is 0b011.
uint32_t Reverse(uint32_t code, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

// Explode's own bit accumulator. Past the end of the compressed data it adds
// zero bits, so that the last codes of a stream decode.
class TBitInput {
 public:
  explicit TBitInput(TZipPipeline& p) : Pipeline(p) {}

  void Need(uint32_t n) {
    while (Count < n) {
      uint8_t b = 0;
      Pipeline.NextByte(b);
      Buffer |= static_cast<uint32_t>(b) << Count;
      Count += 8;
    }
  }
  void Drop(uint32_t n) {
    Buffer >>= n;
    Count -= n;
  }
  uint32_t Take(uint32_t n) {
    Need(n);
    const uint32_t v = Buffer & ((1u << n) - 1);
    Drop(n);
    return v;
  }
  uint32_t Decode(const TDecodeTable& t) {
    // Sixteen bits are loaded first, so both table levels can be indexed without fetching more
    // input.
    Need(MaxCodeLength);
    TDecodeTable::TEntry e = t.Entries[~Buffer & ((1u << t.RootBits) - 1)];
    if (e.SubWidth != 0) {
      Drop(e.Bits);
      e = t.Entries[e.Value + (~Buffer & ((1u << e.SubWidth) - 1))];
    }
    Drop(e.Bits);
    return e.Value;
  }

 private:
  TZipPipeline& Pipeline;
  uint32_t Buffer = 0;
  uint32_t Count = 0;
};

bool ReadAndBuild(TZipPipeline& p, int n, int rootBits, TDecodeTable& table) {
  uint8_t lengths[LiteralSymbols];
  return ReadTree(p, n, lengths) && BuildDecoder(lengths, n, rootBits, table);
}

}  // namespace

// The first byte gives the number of runs minus one. Each run byte holds the count minus one in
// its high nibble and the length minus one in its low nibble, so 0x23 means three symbols of
// length 4.
bool ReadTree(TZipPipeline& p, int n, uint8_t* lengths) {
  uint8_t b;
  if (p.NextByte(b) == 0) return false;
  int described = 0;
  for (int runs = b + 1; runs > 0; --runs) {
    if (p.NextByte(b) == 0) return false;
    const int count = (b >> 4) + 1;
    if (described + count > n) return false;
    std::fill_n(lengths + described, count, static_cast<uint8_t>((b & 0x0F) + 1));
    described += count;
  }
  return described == n;
}

bool BuildDecoder(const uint8_t* lengths, int n, int rootBits, TDecodeTable& table) {
  int count[MaxCodeLength + 1] = {};
  for (int s = 0; s < n; ++s) {
    if (lengths[s] < 1 || lengths[s] > MaxCodeLength) return false;
    ++count[lengths[s]];
  }
  int32_t left = 1;
  for (int len = 1; len <= MaxCodeLength; ++len) {
    // left counts the unused codes of the current length. Lengths 1, 2, 2 give 1 and then 0, so
    // the code is complete.
    left = 2 * left - count[len];
    if (left < 0) return false;  // over-subscribed
  }
  if (left != 0) return false;  // incomplete

  // Canonical codes: shorter first, equal lengths in symbol order.
  uint32_t nextCode[MaxCodeLength + 1];
  int offset[MaxCodeLength + 2];
  uint32_t code = 0;
  offset[1] = 0;
  for (int len = 1; len <= MaxCodeLength; ++len) {
    // For lengths 1, 2, 2 this gives the codes 0, 10 and 11.
    code = (code + count[len - 1]) << 1;
    nextCode[len] = code;
    offset[len + 1] = offset[len] + count[len];
  }
  uint16_t sorted[LiteralSymbols];
  uint32_t codes[LiteralSymbols];
  for (int s = 0; s < n; ++s) {
    const int slot = offset[lengths[s]]++;
    sorted[slot] = static_cast<uint16_t>(s);
    codes[slot] = nextCode[lengths[s]]++;
  }

  table.RootBits = static_cast<uint32_t>(rootBits);
  const uint32_t rootSize = 1u << rootBits;
  uint32_t used = rootSize;
  uint32_t subStart = 0;
  uint32_t subWidth = 0;
  uint32_t groupPrefix = ~0u;
  for (int i = 0; i < n; ++i) {
    const uint16_t sym = sorted[i];
    const int len = lengths[sym];
    if (len <= rootBits) {
      // Codes arrive least significant bit first, so a short code is stored reversed and repeated
      // every 2^len root entries.
      for (uint32_t j = Reverse(codes[i], len); j < rootSize; j += 1u << len)
        table.Entries[j] = {sym, static_cast<uint8_t>(len), 0};
      continue;
    }
    const uint32_t prefix = codes[i] >> (len - rootBits);
    if (prefix != groupPrefix) {
      // A new sub-table, as wide as the longest code sharing this prefix
      // (codes are in canonical order, so it is the group's last one).
      int last = i;
      while (last + 1 < n && (codes[last + 1] >> (lengths[sorted[last + 1]] - rootBits)) == prefix)
        ++last;
      groupPrefix = prefix;
      subWidth = lengths[sorted[last]] - rootBits;
      subStart = used;
      used += 1u << subWidth;
      // Sub-tables that would run past the end of the array make the tree invalid.
      if (used > table.Entries.size()) return false;
      table.Entries[Reverse(prefix, rootBits)] = {static_cast<uint16_t>(subStart),
                                                  static_cast<uint8_t>(rootBits),
                                                  static_cast<uint8_t>(subWidth)};
    }
    const int rest = len - rootBits;
    const uint32_t low = codes[i] & ((1u << rest) - 1);
    for (uint32_t j = Reverse(low, rest); j < (1u << subWidth); j += 1u << rest)
      table.Entries[subStart + j] = {sym, static_cast<uint8_t>(rest), 0};
  }
  return true;
}

void Explode(TZipPipeline& p) {
  const bool bigDictionary = (p.EntryFlags & 0x0002) != 0;
  const bool literalTree = (p.EntryFlags & 0x0004) != 0;
  const uint32_t lowDistanceBits = bigDictionary ? 7 : 6;
  const uint32_t minLength = literalTree ? 3 : 2;
  // The distance tree gets a larger root when CompressedLeft exceeds 200000.
  const int distanceRoot = p.CompressedLeft > LargeEntry ? 8 : 7;

  TDecodeTable literals, lengths, distances;
  if (literalTree && !ReadAndBuild(p, LiteralSymbols, 9, literals)) return;
  if (!ReadAndBuild(p, LengthSymbols, 7, lengths)) return;
  if (!ReadAndBuild(p, DistanceSymbols, distanceRoot, distances)) return;

  TSlidingWindow window(p, p.WorkArea.get(), WindowSize);
  TBitInput in(p);
  // Counting down in 64 bits: a copy never takes the output past the
  // declared size, so damaged data cannot make the entry grow.
  int64_t left = p.OutputSize;
  while (left > 0 && !p.InputOverrun()) {
    if (in.Take(1)) {
      window.Put(static_cast<uint8_t>(literalTree ? in.Decode(literals) : in.Take(8)));
      --left;
      continue;
    }
    const uint32_t low = in.Take(lowDistanceBits);
    // With the 8 KiB dictionary, low bits 5 and tree value 2 give (2 << 7) + 5 + 1 = 262.
    const uint32_t distance = (in.Decode(distances) << lowDistanceBits) + low + 1;
    const uint32_t symbol = in.Decode(lengths);
    uint32_t length = symbol + minLength;
    // Symbol 63 takes eight more bits, so with minLength 3 the longest copy is 63 + 3 + 255 = 321
    // bytes.
    if (symbol == LongLengthSymbol) length += in.Take(8);
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(length, left));
    window.Copy(distance, count);
    left -= count;
  }
  // This also runs when the input overran, so bytes already decoded still reach the output.
  window.Finish();
}

}  // namespace zip
