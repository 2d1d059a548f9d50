#include "ShrinkEncoder.h"

#include "BitWriter.h"

namespace zip::test {

namespace {

constexpr uint32_t TableEnd = 8192;
constexpr uint32_t FirstCode = 257;
constexpr int32_t Free = -1;

// Keeps the same table as the decoder (entries added one code late, from the
// previous code and the first byte of the current one) plus a look-up of
// (code, next byte) for matching. Entries whose prefix was freed before they
// were added are kept as the decoder keeps them but never matched.
class TShrinkTable {
 public:
  TShrinkTable() : Prefix(TableEnd, Free), Suffix(TableEnd, 0), Child(TableEnd * 256, 0) {}

  uint32_t Find(uint32_t code, uint8_t next) const { return Child[code * 256 + next]; }
  bool Full() const { return NextFree >= TableEnd; }

  void Add(uint32_t prefix, uint8_t suffix) {
    if (Full()) return;
    const bool usable = prefix < 256 || Prefix[prefix] != Free;
    Prefix[NextFree] = static_cast<int32_t>(prefix);
    Suffix[NextFree] = suffix;
    if (usable && prefix != NextFree && Child[prefix * 256 + suffix] == 0)
      Child[prefix * 256 + suffix] = static_cast<uint16_t>(NextFree);
    do {
      ++NextFree;
    } while (NextFree < TableEnd && Prefix[NextFree] != Free);
  }

  // Frees every code that is no other code's prefix.
  void PartialClear() {
    std::vector<bool> parent(TableEnd, false);
    for (uint32_t c = FirstCode; c < TableEnd; ++c)
      if (Prefix[c] != Free && Prefix[Prefix[c]] != Free) parent[Prefix[c]] = true;
    NextFree = TableEnd;
    for (uint32_t c = TableEnd - 1; c >= FirstCode; --c) {
      if (Prefix[c] != Free && !parent[c]) {
        uint16_t& link = Child[Prefix[c] * 256 + Suffix[c]];
        if (link == c) link = 0;
        Prefix[c] = Free;
      }
      if (Prefix[c] == Free) NextFree = c;
    }
  }

 private:
  std::vector<int32_t> Prefix;
  std::vector<uint8_t> Suffix;
  std::vector<uint16_t> Child;
  uint32_t NextFree = FirstCode;
};

}  // namespace

std::vector<uint8_t> EncodeShrink(const std::vector<uint8_t>& data, TShrinkOptions options) {
  TBitWriter out;
  TShrinkTable table;
  int width = 9;
  auto emit = [&](uint32_t code) {
    while (code >= (1u << width)) {
      out.Put(256, width);
      out.Put(1, width);
      ++width;
    }
    out.Put(code, width);
  };

  bool first = true;
  uint32_t previous = 0;
  uint32_t sinceClear = 0;
  size_t i = 0;
  while (i < data.size()) {
    uint32_t code = data[i];
    size_t j = i + 1;
    while (j < data.size()) {
      const uint32_t longer = table.Find(code, data[j]);
      if (longer == 0) break;
      code = longer;
      ++j;
    }
    emit(code);
    if (!first) table.Add(previous, data[i]);
    first = false;
    previous = code;
    i = j;
    if ((options.ClearEvery != 0 && ++sinceClear == options.ClearEvery) ||
        (options.ClearWhenFull && table.Full())) {
      out.Put(256, width);
      out.Put(2, width);
      table.PartialClear();
      sinceClear = 0;
    }
  }
  return out.Bytes;
}

std::vector<uint8_t> PackCodes(const std::vector<TCode>& codes) {
  TBitWriter out;
  for (const TCode& c : codes) out.Put(c.Value, c.Width);
  return out.Bytes;
}

}  // namespace zip::test
