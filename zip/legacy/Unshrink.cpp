#include "zip/legacy/Unshrink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
// 8192, then the stack on which a string is spelled out backwards when it
// cannot be spelled in the output buffer. Length, kept here because WorkArea
// is full, holds each code's length as it was when the code was added: a
// guess of where a string ends in the output, which a freed and reused or a
// not yet defined prefix may make wrong.
struct TShrinkTables {
  explicit TShrinkTables(uint8_t* work)
      : Prefix(reinterpret_cast<uint16_t*>(work)),
        Suffix(work + (TableEnd + 3) * sizeof(uint16_t)),
        Stack(Suffix + TableEnd + 1) {}
  uint16_t* const Prefix;
  uint8_t* const Suffix;
  uint8_t* const Stack;
  uint16_t Length[TableEnd + 1];
};
static_assert((TableEnd + 3) * sizeof(uint16_t) + TableEnd + 1 + StackSize <=
              TZipPipeline::WorkAreaSize);

// Frees every table code that is no other code's prefix, then returns the
// lowest free code (TableEnd when none). The whole table is scanned: codes
// above the current free code may still be in use. The passes run without
// branches on the data: FreeCode has the Mark bit set already, a literal's
// prefix 0 has none to clear, and a free code's 0x7FFF parent is sent to
// the never used entry TableEnd, which stays free.
uint32_t PartialClear(uint16_t* prefix) {
  for (uint32_t c = FirstTableCode; c < TableEnd; ++c) prefix[c] |= Mark;
  for (uint32_t c = FirstTableCode; c < TableEnd; ++c) {
    const uint32_t parent = std::min<uint32_t>(prefix[c] & ~Mark, TableEnd);
    const uint16_t p = prefix[parent];
    // A free parent stays free: only codes in use are kept.
    prefix[parent] = p == FreeCode ? p : static_cast<uint16_t>(p & ~Mark);
  }
  for (uint32_t c = FirstTableCode; c < TableEnd; ++c)
    prefix[c] |= static_cast<uint16_t>(0u - (prefix[c] >> 15));  // marked: FreeCode
  uint32_t lowest = FirstTableCode;
  while (lowest < TableEnd && prefix[lowest] != FreeCode) ++lowest;
  return lowest;
}

// Spells code c out backwards into the room bytes before end, its last byte
// at end[-1], and returns its length; firstChar is the first byte of the
// previous string on entry and of this one on return. Gives -1, leaving
// firstChar alone, when the string is longer than room or damaged data make
// the walk leave the table: every step writes one byte, so a chain that
// loops through freed or self-referring codes ends there too.
int SpellOut(const TShrinkTables& t, uint32_t c, uint32_t prev, uint8_t& firstChar, uint8_t* end,
             uint32_t room) {
  uint8_t* to = end;
  uint8_t* const limit = end - room;
  if (t.Prefix[c] == FreeCode) {  // not yet defined: previous string + its first byte
    if (to == limit) return -1;
    *--to = firstChar;
    c = prev;
  }
  while (c >= FirstTableCode) {
    if (to == limit || c > TableEnd) return -1;
    if (t.Prefix[c] == FreeCode) {
      *--to = firstChar;
      c = prev;
    } else {
      *--to = t.Suffix[c];
      c = t.Prefix[c];
    }
  }
  if (to == limit) return -1;
  firstChar = t.Suffix[c];
  *--to = firstChar;
  return static_cast<int>(end - to);
}

// Appends the string of code c to the output. Most strings are spelled
// straight into OutputBuffer at the place their guessed length gives; when
// the guess was long the string is moved down, when it was short or the
// block has no room the string goes through the stack. False on damaged data.
bool PutString(TZipPipeline& p, TShrinkTables& t, uint32_t c, uint32_t prev, uint8_t& firstChar) {
  const uint32_t guess = t.Prefix[c] == FreeCode ? t.Length[prev] + 1u : t.Length[c];
  if (guess <= TZipPipeline::BlockSize - p.OutputCount) {
    const int n = SpellOut(t, c, prev, firstChar, p.OutputPos + guess, guess);
    if (n >= 0) {
      if (static_cast<uint32_t>(n) < guess) std::memmove(p.OutputPos, p.OutputPos + guess - n, n);
      p.OutputPos += n;
      p.OutputCount = static_cast<uint16_t>(p.OutputCount + n);
      if (p.OutputCount == TZipPipeline::BlockSize) p.FlushOutput();
      return true;
    }
  }
  const int n = SpellOut(t, c, prev, firstChar, t.Stack + StackSize, StackSize);
  if (n < 0) return false;
  PutBytes(p, t.Stack + StackSize - n, n);
  return true;
}

}  // namespace

void Unshrink(TZipPipeline& p) {
  TShrinkTables t(p.WorkArea.get());
  for (uint32_t c = 0; c <= TableEnd; ++c) {
    t.Prefix[c] = c < Control ? 0 : FreeCode;
    t.Suffix[c] = static_cast<uint8_t>(c < Control ? c : 0);
    t.Length[c] = 1;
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

    if (!PutString(p, t, c, prev, firstChar)) break;

    if (nextFree < TableEnd) {
      t.Prefix[nextFree] = static_cast<uint16_t>(prev);
      t.Suffix[nextFree] = firstChar;
      t.Length[nextFree] = static_cast<uint16_t>(t.Length[prev] + 1);
      do {
        ++nextFree;
      } while (nextFree < TableEnd && t.Prefix[nextFree] != FreeCode);
    }
    prev = c;
  }
  p.FlushOutput();
}

}  // namespace zip
