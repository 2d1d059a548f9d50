// Damaged streams of every legacy method end quietly: no crash, no hang, no
// output beyond the declared size, and a CRC that does not match the data the
// stream was made from.
#include <gtest/gtest.h>

#include <string>

#include "ImplodeEncoder.h"
#include "LegacyDecode.h"
#include "LzTokens.h"
#include "ReduceEncoder.h"
#include "ShrinkEncoder.h"
#include "ZipFixtures.h"

namespace zip::test {
namespace {

struct TMethod {
  const char* Name;
  uint16_t Method;
  uint16_t Flags;
};

const TMethod Methods[] = {
    {"Shrink", lmShrink, 0},      {"Reduce1", lmReduce1, 0},    {"Reduce2", lmReduce2, 0},
    {"Reduce3", lmReduce3, 0},    {"Reduce4", lmReduce4, 0},    {"Implode4K2", lmImplode, 0},
    {"Implode8K2", lmImplode, 2}, {"Implode4K3", lmImplode, 4}, {"Implode8K3", lmImplode, 6},
};

std::vector<uint8_t> Encode(const TMethod& m, const std::vector<uint8_t>& data) {
  if (m.Method == lmShrink) return EncodeShrink(data, {100, true});
  if (m.Method == lmImplode)
    return EncodeImplode(data, {(m.Flags & 2) != 0, (m.Flags & 4) != 0, {}, {}, {}});
  return EncodeReduce(data, m.Method - 1);
}

enum TDamage { dmRandom, dmTruncated, dmFlippedBytes, dmZeros, dmOnes };

const char* const DamageNames[] = {"Random", "Truncated", "FlippedBytes", "Zeros", "Ones"};

std::vector<uint8_t> Damage(TDamage d, std::vector<uint8_t> stream, uint32_t seed) {
  switch (d) {
    case dmRandom:
      return RandomBytes(stream.size(), seed);
    case dmTruncated:
      stream.resize(stream.size() / 3);
      return stream;
    case dmFlippedBytes:
      for (size_t i = seed % 97; i < stream.size(); i += 997) stream[i] ^= 0x5A;
      return stream;
    case dmZeros:
      return std::vector<uint8_t>(stream.size(), 0);
    case dmOnes:
      return std::vector<uint8_t>(stream.size(), 0xFF);
  }
  return stream;
}

class CorruptStream : public testing::TestWithParam<std::tuple<TMethod, TDamage>> {};

TEST_P(CorruptStream, EndsQuietlyWithAWrongCrc) {
  const auto& [m, d] = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<uint8_t> data = SampleText(70000, seed);
    const std::vector<uint8_t> stream = Damage(d, Encode(m, data), seed);
    TMemoryPipeline p;
    // false: the output outgrew the declared size and the size test ended
    // decoding, as the engine's does.
    const bool withinSize = Decode(p, m.Method, stream, data.size(), m.Flags);
    EXPECT_LE(p.Output.size(), data.size());
    // Reduce and implode stop at the declared size by themselves.
    if (m.Method != lmShrink) {
      EXPECT_TRUE(withinSize);
    }
    EXPECT_NE(p.Crc(), CrcOf(data)) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Legacy, CorruptStream,
                         testing::Combine(testing::ValuesIn(Methods),
                                          testing::Values(dmRandom, dmTruncated, dmFlippedBytes,
                                                          dmZeros, dmOnes)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  DamageNames[std::get<1>(info.param)];
                         });

// A garbage stream may also come with a huge declared size: decoding ends
// soon after the input does, not after a terabyte of output decoded from
// zero bits.
TEST(CorruptStreamLarge, GarbageWithAHugeDeclaredSizeEndsWithItsInput) {
  const std::vector<uint8_t> garbage = RandomBytes(4000, 9);
  for (const TMethod& m : Methods) {
    TMemoryPipeline p;
    Decode(p, m.Method, garbage, int64_t{1} << 40, m.Flags);
    EXPECT_LT(p.Output.size(), 16u << 20) << m.Name;
  }
}

}  // namespace
}  // namespace zip::test
