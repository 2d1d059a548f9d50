// Unreduce: hand-made escape sequences and follower sets for the rules, and
// round trips through the test encoder for all four factors.
#include <gtest/gtest.h>

#include <string>

#include "BitWriter.h"
#include "LegacyDecode.h"
#include "LzTokens.h"
#include "ReduceEncoder.h"

namespace zip::test {
namespace {

// Escaped bytes sent without follower sets: every byte as 8 plain bits.
std::vector<uint8_t> Plain(const std::vector<uint8_t>& escaped) {
  return CodeWithFollowers(escaped, TFollowerSets{});
}

std::vector<uint8_t> Repeat(uint8_t b, size_t n) {
  return std::vector<uint8_t>(n, b);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct TEscapeCase {
  const char* Name;
  int Factor;
  std::vector<uint8_t> Escaped;
  std::vector<uint8_t> Expected;
};

class UnreduceEscapes : public testing::TestWithParam<TEscapeCase> {};

TEST_P(UnreduceEscapes, DecodeAsExpected) {
  const TEscapeCase& c = GetParam();
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, static_cast<uint16_t>(c.Factor + 1), Plain(c.Escaped), c.Expected.size()));
  EXPECT_EQ(p.Output, c.Expected);
}

const TEscapeCase EscapeCases[] = {
    {"EscapeThenZeroIsLiteral144", 4, {'a', 144, 0, 'b'}, {'a', 144, 'b'}},
    // V = 1: length 1 + 3, distance 0 + 1.
    {"DistanceOneRepeatsLastByte", 4, {'x', 144, 0x01, 0}, Repeat('x', 5)},
    // V = 0x12: length 2 + 3, distance 1 * 256 + 0 + 1, before the first byte.
    {"CopyBeforeStartGivesZeros", 4, {'a', 144, 0x12, 0}, Concat({{'a'}, Repeat(0, 5)})},
    // Low 7 bits all set: the next byte adds to the length (127 + 10 + 3).
    {"Factor1LengthByte", 1, {'z', 144, 0x7F, 10, 0}, Repeat('z', 141)},
    // Low 4 bits all set, high bits 15: distance 15 * 256 + 255 + 1 = 4096.
    {"Factor4LengthByteAndFarthestDistance", 4,
     Concat({{'q'}, Repeat('r', 4095), {144, 0xFF, 1, 255}}),
     Concat({{'q'}, Repeat('r', 4095), {'q'}, Repeat('r', 3)})},
    // High bits 3 of V (factor 2): distance 3 * 256 + 0 + 1 = 769.
    {"Factor2HighDistanceBits", 2, Concat({{'s'}, Repeat('t', 768), {144, 0xC1, 0}}),
     Concat({{'s'}, Repeat('t', 768), {'s'}, Repeat('t', 3)})},
    // The declared size ends a copy early.
    {"CopyCutAtDeclaredSize", 3, {'w', 144, 0x1F, 200, 0}, Repeat('w', 50)},
};

INSTANTIATE_TEST_SUITE_P(Escapes, UnreduceEscapes, testing::ValuesIn(EscapeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(UnreduceFollowers, IndexBeyondTheSetReadsZeroAndChoiceFollowsTheLastByte) {
  TBitWriter bits;
  for (int x = 255; x >= 1; --x) {
    bits.Put(x == 'B' ? 1 : 0, 6);
    if (x == 'B') bits.Put('B', 8);  // the follower set of 'B' is {'B'}
  }
  bits.Put(3, 6);  // the follower set of 0 is {'A', 'B', 'C'}
  for (uint8_t f : {'A', 'B', 'C'}) bits.Put(f, 8);
  bits.Put(0, 1);  // after 0: index 3 of 3 followers (damaged) reads 0
  bits.Put(3, 2);
  bits.Put(0, 1);  // after 0 again: index 1 is 'B'
  bits.Put(1, 2);
  bits.Put(0, 1);  // after 'B': index 0 (one follower, one bit) is 'B'
  bits.Put(0, 1);
  bits.Put(1, 1);  // after 'B': a plain byte
  bits.Put('Z', 8);
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, lmReduce4, bits.Bytes, 4));
  EXPECT_EQ(p.Output, (std::vector<uint8_t>{0, 'B', 'B', 'Z'}));
}

struct TTokenCase {
  const char* Name;
  std::vector<TToken> Tokens;
};

std::vector<TToken> Literals(const std::vector<uint8_t>& bytes) {
  std::vector<TToken> out;
  for (uint8_t b : bytes) out.push_back(Lit(b));
  return out;
}

std::vector<TToken> Then(std::vector<TToken> a, std::initializer_list<TToken> b) {
  a.insert(a.end(), b);
  return a;
}

const TTokenCase TokenCases[] = {
    // The window holds 16384 bytes: this copy starts before its end and
    // finishes at its start, after the window has been handed on.
    {"CopyStraddlesTheWindowEnd", Then(Literals(SampleText(16380, 21)), {Copy(100, 300), Lit(7)})},
    {"OverlappingCopyAcrossTheWindowEnd", Then(Literals(SampleText(16383, 22)), {Copy(60, 2)})},
    {"CopyReachesBeforeTheStart", {Lit('a'), Lit('b'), Copy(40, 300), Lit('c')}},
};

class UnreduceTokens : public testing::TestWithParam<std::tuple<TTokenCase, int>> {};

TEST_P(UnreduceTokens, DecodeToTheirExpansion) {
  const auto& [c, factor] = GetParam();
  const std::vector<uint8_t> escaped = EscapeTokens(c.Tokens, factor);
  const std::vector<uint8_t> expected = ExpandTokens(c.Tokens);
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, static_cast<uint16_t>(factor + 1),
                     CodeWithFollowers(escaped, ChooseFollowers(escaped, 20)), expected.size()));
  EXPECT_EQ(p.Output, expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, UnreduceTokens,
                         testing::Combine(testing::ValuesIn(TokenCases), testing::Range(1, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_Factor" +
                                  std::to_string(std::get<1>(info.param));
                         });

struct TRoundTrip {
  const char* Name;
  std::vector<uint8_t> (*Data)();  // made when the case runs
  int MaxFollowers;
};

class UnreduceRoundTrip : public testing::TestWithParam<std::tuple<TRoundTrip, int>> {};

TEST_P(UnreduceRoundTrip, RestoresTheInput) {
  const auto& [c, factor] = GetParam();
  const std::vector<uint8_t> data = c.Data();
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, static_cast<uint16_t>(factor + 1),
                     EncodeReduce(data, factor, c.MaxFollowers), data.size()));
  EXPECT_EQ(p.Output, data);
  EXPECT_EQ(p.Flushes, static_cast<int>((data.size() + TZipPipeline::BlockSize - 1) /
                                        TZipPipeline::BlockSize));
}

const TRoundTrip RoundTrips[] = {
    {"Text", [] { return SampleText(100000, 23); }, 32},
    {"TextFullFollowerSets", [] { return SampleText(60000, 24); }, 63},
    {"TextOneFollower", [] { return SampleText(30000, 25); }, 1},
    {"RandomBytes", [] { return RandomBytes(20000, 26); }, 8},
    {"Empty", [] { return std::vector<uint8_t>(); }, 32},
};

INSTANTIATE_TEST_SUITE_P(Encoded, UnreduceRoundTrip,
                         testing::Combine(testing::ValuesIn(RoundTrips), testing::Range(1, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_Factor" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zip::test
