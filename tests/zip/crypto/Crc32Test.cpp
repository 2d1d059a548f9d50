/*
 * Checks the CRC-32 routines against published check values and against a reference that takes one
 * CrcStep per byte. The slicing form, the default form and, where the CPU offers it, the
 * carry-less-multiply form must all match that reference for every length and alignment tried. A
 * register fed in uneven pieces must also end where a single call over the whole data would.
 */
#include "zip/model/Crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace zip {
namespace {

// This reference applies one table step per byte, with no strides or alignment handling that could
// go wrong.
uint32_t ByteWise(uint32_t crc, const uint8_t* p, size_t n) {
  while (n--) crc = CrcStep(crc, *p++);
  return crc;
}

uint32_t Crc32Of(std::string_view text) {
  // The register starts at all ones and is inverted at the end, so the empty string gives 0.
  return ~Crc32Update(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Crc32, KnownValues) {
  struct {
    std::string_view Text;
    uint32_t Crc;
  } const cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc32Of(c.Text), c.Crc) << c.Text;
  EXPECT_EQ(CrcTable[1], 0x77073096u);
  EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
}

// Every implementation agrees with the one-byte table step over lengths that
// cross the 8-byte and 64-byte strides and starts at every alignment.
TEST(Crc32, BlockFormsMatchTheTableStep) {
  std::mt19937 random(1234);
  std::vector<uint8_t> data(70000 + 16);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  // The larger lengths leave whole strides plus odd tails, and the buffer's 16 extra bytes keep
  // offset 15 plus 70000 inside it.
  for (size_t n : {1023u, 4096u, 32767u, 32768u, 65599u, 70000u}) lengths.push_back(n);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n : lengths) {
      const uint8_t* p = data.data() + offset;
      // A random starting register shows that no form assumes the usual all-ones start.
      const uint32_t start = static_cast<uint32_t>(random());
      const uint32_t expected = ByteWise(start, p, n);
      ASSERT_EQ(Crc32UpdateSlicing(start, p, n), expected) << offset << " " << n;
      ASSERT_EQ(Crc32Update(start, p, n), expected) << offset << " " << n;
      if (Crc32ClmulAvailable()) {
        ASSERT_EQ(Crc32UpdateClmul(start, p, n), expected) << offset << " " << n;
      }
    }
  }
}

// The register carries over: a block in uneven pieces gives the CRC of the whole.
TEST(Crc32, PiecesChainToTheWhole) {
  std::vector<uint8_t> data(100000);
  std::mt19937 random(99);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  uint32_t crc = 0xFFFFFFFF;
  // The pieces grow 1, 4, 13, 40, 121 and so on, each kept below 40000 by the modulo and by what
  // is left.
  for (size_t done = 0, piece = 1; done < data.size(); piece = piece * 3 + 1) {
    const size_t n = std::min(piece % 40000, data.size() - done);
    crc = Crc32Update(crc, data.data() + done, n);
    done += n;
  }
  EXPECT_EQ(crc, ByteWise(0xFFFFFFFF, data.data(), data.size()));
}

}  // namespace
}  // namespace zip
