#include "zip/legacy/Unshrink.h"

#include <cstdint>

#include "zip/legacy/BlockOutput.h"

namespace zip {

namespace {

constexpr uint32_t Control = 256;  // announces a control code
constexpr uint32_t FirstTableCode = 257;
constexpr uint32_t TableEnd = 8192;  // codes are assigned below this
constexpr int MaxWidth = 13;
constexpr uint16_t FreeCode = 0xFFFF;
constexpr uint16_t Mark = 0x8000;
constexpr uint32_t StackSize = 8192;

// The tables in WorkArea: prefix (16-bit) and suffix entries for codes 0 to
// 8192, then the stack on which a string is spelled out backwards.
struct TShrinkTables {
  explicit TShrinkTables(uint8_t* work)
      : Prefix(reinterpret_cast<uint16_t*>(work)),
        Suffix(work + (TableEnd + 3) * sizeof(uint16_t)),
        Stack(Suffix + TableEnd + 1) {}
  uint16_t* const Prefix;
  uint8_t* const Suffix;
  uint8_t* const Stack;
};
static_assert((TableEnd + 3) * sizeof(uint16_t) + TableEnd + 1 + StackSize <=
              TZipPipeline::WorkAreaSize);

// Frees every table code that is no other code's prefix, then returns the
// lowest free code (TableEnd when none). The whole table is scanned: codes
// above the current free code may still be in use.
uint32_t PartialClear(uint16_t* prefix) {
  for (uint32_t c = FirstTableCode; c < TableEnd; ++c)
    if (prefix[c] != FreeCode) prefix[c] |= Mark;
  for (uint32_t c = FirstTableCode; c < TableEnd; ++c) {
    if (prefix[c] == FreeCode) continue;
    const uint32_t parent = prefix[c] & ~Mark;
    // A free parent stays free: only codes in use are kept.
    if (parent >= FirstTableCode && prefix[parent] != FreeCode) prefix[parent] &= ~Mark;
  }
  uint32_t lowest = TableEnd;
  for (uint32_t c = TableEnd - 1; c >= FirstTableCode; --c) {
    if (prefix[c] != FreeCode && (prefix[c] & Mark)) prefix[c] = FreeCode;
    if (prefix[c] == FreeCode) lowest = c;
  }
  return lowest;
}

// Spells code c out on the stack, its last byte on top, and returns where
// the string starts; firstChar is the first byte of the previous string on
// entry and of this one on return. Gives -1 when damaged data make the walk
// leave the table or fill the stack: every step pushes one byte, so a chain
// that loops through freed or self-referring codes ends there too.
int SpellOut(const TShrinkTables& t, uint32_t c, uint32_t prev, uint8_t& firstChar) {
  uint32_t sp = StackSize;
  if (t.Prefix[c] == FreeCode) {  // not yet defined: previous string + its first byte
    t.Stack[--sp] = firstChar;
    c = prev;
  }
  while (c >= FirstTableCode) {
    if (sp == 0 || c > TableEnd) return -1;
    if (t.Prefix[c] == FreeCode) {
      t.Stack[--sp] = firstChar;
      c = prev;
    } else {
      t.Stack[--sp] = t.Suffix[c];
      c = t.Prefix[c];
    }
  }
  if (sp == 0) return -1;
  firstChar = t.Suffix[c];
  t.Stack[--sp] = firstChar;
  return static_cast<int>(sp);
}

}  // namespace

void Unshrink(TZipPipeline& p) {
  TShrinkTables t(p.WorkArea.get());
  for (uint32_t c = 0; c <= TableEnd; ++c) {
    t.Prefix[c] = c < Control ? 0 : FreeCode;
    t.Suffix[c] = static_cast<uint8_t>(c < Control ? c : 0);
  }

  int width = 9;
  uint32_t nextFree = FirstTableCode;
  uint32_t prev = p.ReadBits(width);
  if (p.InputEnded) {
    p.FlushOutput();
    return;
  }
  uint8_t firstChar = static_cast<uint8_t>(prev);
  p.PutByte(firstChar);

  for (;;) {
    uint32_t c = p.ReadBits(width);
    if (p.InputEnded) break;
    while (c == Control && !p.InputEnded) {
      const uint32_t k = p.ReadBits(width);
      if (k == 1) {
        ++width;
      } else if (k == 2) {
        nextFree = PartialClear(t.Prefix);
      }
      if (width > MaxWidth) break;
      c = p.ReadBits(width);
    }
    // Damaged data: codes wider than the tables, or the end of the input.
    if (width > MaxWidth || p.InputEnded) break;

    const int start = SpellOut(t, c, prev, firstChar);
    if (start < 0) break;
    PutBytes(p, t.Stack + start, StackSize - start);

    if (nextFree < TableEnd) {
      t.Prefix[nextFree] = static_cast<uint16_t>(prev);
      t.Suffix[nextFree] = firstChar;
      do {
        ++nextFree;
      } while (nextFree < TableEnd && t.Prefix[nextFree] != FreeCode);
    }
    prev = c;
  }
  p.FlushOutput();
}

}  // namespace zip
