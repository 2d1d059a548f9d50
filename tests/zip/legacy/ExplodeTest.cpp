// Explode: tree descriptions and code sets that must be refused, and round
// trips through the test encoder for the four variants, with hand-made token
// streams for the copy rules and the long codes.
#include <gtest/gtest.h>

#include <string>

#include "ImplodeEncoder.h"
#include "LegacyDecode.h"
#include "LzTokens.h"
#include "zip/legacy/Explode.h"

namespace zip::test {
namespace {

// Expands (count, length) runs into one length per symbol: {{1, 5}, {63, 6}} gives one 5 followed
// by 63 sixes.
std::vector<uint8_t> Lengths(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<uint8_t> out;
  for (auto [count, length] : runs) out.insert(out.end(), count, static_cast<uint8_t>(length));
  return out;
}

// Complete codes reaching 16 bits, for 64-symbol length and distance trees and a 256-symbol
// literal tree, shared by the code sets and the round trips.
const std::vector<uint8_t> DeepLengthCode = DeepCodeLengths(64);
const std::vector<uint8_t> DeepLiteralCode = DeepCodeLengths(256);

struct TCodeSet {
  const char* Name;
  std::vector<uint8_t> Lengths;
  bool Valid;
};

class ExplodeCodeSets : public testing::TestWithParam<TCodeSet> {};

TEST_P(ExplodeCodeSets, AreAcceptedOnlyWhenComplete) {
  const TCodeSet& c = GetParam();
  TDecodeTable table;
  EXPECT_EQ(BuildDecoder(c.Lengths.data(), static_cast<int>(c.Lengths.size()), 7, table), c.Valid);
}

// By code space: 64 codes of 6 bits fill it exactly, 64 of 7 bits fill half, and 64 of 5 bits
// claim twice as much. One 5-bit code plus 63 of 6 bits claims 65/64 of it, and a 17-bit length is
// past the 16-bit limit.
const TCodeSet CodeSets[] = {
    {"AllSix", Lengths({{64, 6}}), true},
    {"DeepLengthCode", DeepLengthCode, true},
    {"DeepLiteralCode", DeepLiteralCode, true},
    {"IncompleteAllSeven", Lengths({{64, 7}}), false},
    {"OversubscribedAllFive", Lengths({{64, 5}}), false},
    {"OneCodeTooShort", Lengths({{1, 5}, {63, 6}}), false},
    {"LengthAbove16", Lengths({{63, 6}, {1, 17}}), false},
};

INSTANTIATE_TEST_SUITE_P(Trees, ExplodeCodeSets, testing::ValuesIn(CodeSets),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TDescription {
  const char* Name;
  std::vector<uint8_t> Bytes;
  bool Valid;
};

class ExplodeTreeDescriptions : public testing::TestWithParam<TDescription> {};

TEST_P(ExplodeTreeDescriptions, AreReadOnlyWhenTheyDescribeEverySymbol) {
  const TDescription& c = GetParam();
  TMemoryPipeline p;
  p.Start(c.Bytes, 0);
  uint8_t lengths[64];
  ASSERT_EQ(ReadTree(p, 64, lengths), c.Valid);
  if (c.Valid) {
    EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 64), Lengths({{64, 6}}));
  }
}

// A count byte holds the number of runs minus one, and 0xF5 is 16 codes of 6 bits. So 3 and four
// runs cover all 64 symbols, 2 and three runs only 48, and 4 and five runs 65. The fourth case
// promises four runs but holds two.
const TDescription Descriptions[] = {
    {"FourRunsOfSixteen", {3, 0xF5, 0xF5, 0xF5, 0xF5}, true},
    {"TooFewSymbols", {2, 0xF5, 0xF5, 0xF5}, false},
    {"RunPastTheLastSymbol", {4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}, false},
    {"InputEndsInside", {3, 0xF5, 0xF5}, false},
    {"NoInput", {}, false},
};

INSTANTIATE_TEST_SUITE_P(Trees, ExplodeTreeDescriptions, testing::ValuesIn(Descriptions),
                         [](const auto& info) { return std::string(info.param.Name); });

// A refused tree ends the entry before anything is output, wherever it is.
TEST(ExplodeRefusedTree, OutputsNothing) {
  // 64 codes of 7 bits leave half the code space empty; 256 codes of 7 bits claim twice the space.
  const std::vector<uint8_t> good = DescribeTree(Lengths({{64, 6}}));
  const std::vector<uint8_t> incomplete = DescribeTree(Lengths({{64, 7}}));
  const std::vector<uint8_t> oversubscribed = DescribeTree(Lengths({{256, 7}}));
  // Trees come in stream order: literal (only with flag 4), length, then distance, and flag 2
  // picks the 8K dictionary. The last case gives a 64-symbol tree where the literal tree needs
  // 256.
  const struct {
    const char* Name;
    uint16_t Flags;
    std::vector<std::vector<uint8_t>> Trees;
  } cases[] = {
      {"incomplete length tree", 0, {incomplete, good}},
      {"incomplete distance tree", 2, {good, incomplete}},
      {"oversubscribed literal tree", 4, {oversubscribed, good, good}},
      {"too few symbols in the literal tree", 6, {good, good, good}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> stream;
    for (const auto& t : c.Trees) stream.insert(stream.end(), t.begin(), t.end());
    // Token bits follow the trees, so only the tree check can stop the entry before any output.
    stream.insert(stream.end(), 100, 0x55);
    TMemoryPipeline p;
    // The refusal is not reported as an overrun of the declared 1000 bytes, and no block reaches
    // the output.
    ASSERT_TRUE(Decode(p, lmImplode, stream, 1000, c.Flags)) << c.Name;
    EXPECT_TRUE(p.Output.empty()) << c.Name;
    EXPECT_EQ(p.Flushes, 0) << c.Name;
  }
}

std::vector<TToken> Literals(const std::vector<uint8_t>& bytes) {
  std::vector<TToken> out;
  for (uint8_t b : bytes) out.push_back(Lit(b));
  return out;
}

std::vector<TToken> Then(std::vector<TToken> a, std::initializer_list<TToken> b) {
  a.insert(a.end(), b);
  return a;
}

struct TTokenCase {
  const char* Name;
  std::vector<TToken> Tokens;
};

// The first case expands to xxxxyyyyyy. Copy(320, 2) is the longest copy at a two-byte minimum (2
// + 63 + 255), and Copy(4, 4096) uses the farthest distance of the 4K dictionary, so every flag
// value can express every case. Copy(10, 100) after one byte reads before the first output byte,
// and ExpandTokens supplies those expected bytes.
const TTokenCase TokenCases[] = {
    {"DistanceOneRepeatsLastByte", {Lit('x'), Copy(3, 1), Lit('y'), Copy(5, 1)}},
    {"LongestCopy", {Lit('a'), Lit('b'), Copy(320, 2), Lit('c'), Copy(66, 3), Copy(200, 1)}},
    {"CopyReachesBeforeTheStart", {Lit('a'), Copy(10, 100), Lit('b'), Copy(4, 4096)}},
    // The window holds 32768 bytes: these copies cross its end.
    {"CopyStraddlesTheWindowEnd",
     Then(Literals(SampleText(32760, 31)), {Copy(100, 4000), Lit(144), Copy(30, 33)})},
    {"OverlappingCopyAcrossTheWindowEnd", Then(Literals(SampleText(32767, 32)), {Copy(90, 3)})},
};

class ExplodeTokens : public testing::TestWithParam<std::tuple<TTokenCase, int>> {};

TEST_P(ExplodeTokens, DecodeToTheirExpansion) {
  const auto& [c, flags] = GetParam();
  // Bit 2 selects the 8K dictionary and bit 4 the literal tree, the bits ImplodeFlags produces.
  const TImplodeOptions options{(flags & 2) != 0, (flags & 4) != 0, {}, {}, {}};
  const std::vector<uint8_t> expected = ExpandTokens(c.Tokens);
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, lmImplode, EncodeImplodeTokens(c.Tokens, options), expected.size(),
                     ImplodeFlags(options)));
  EXPECT_EQ(p.Output, expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, ExplodeTokens,
                         testing::Combine(testing::ValuesIn(TokenCases),
                                          testing::Values(0, 2, 4, 6)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_Flags" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Matches of two bytes exist only without the literal tree.
TEST(ExplodeTwoTrees, TakesMatchesFromTwoBytes) {
  // Two literals plus copies of 2, 2 and 65 make the declared 71 bytes. Copy(65, 1) is 63 above
  // the minimum of 2, so it takes length symbol 63 and an extra byte of 0.
  const std::vector<TToken> tokens = {Lit('a'), Lit('b'), Copy(2, 2), Copy(2, 1), Copy(65, 1)};
  for (bool big : {false, true}) {
    const TImplodeOptions options{big, false, {}, {}, {}};
    TMemoryPipeline p;
    ASSERT_TRUE(
        Decode(p, lmImplode, EncodeImplodeTokens(tokens, options), 71, ImplodeFlags(options)));
    EXPECT_EQ(p.Output, ExpandTokens(tokens));
  }
}

struct TRoundTrip {
  const char* Name;
  std::vector<uint8_t> (*Data)();  // made when the case runs
  TImplodeOptions Options;
};

class ExplodeRoundTrip : public testing::TestWithParam<TRoundTrip> {};

TEST_P(ExplodeRoundTrip, RestoresTheInput) {
  const TRoundTrip& c = GetParam();
  const std::vector<uint8_t> data = c.Data();
  TMemoryPipeline p;
  ASSERT_TRUE(
      Decode(p, lmImplode, EncodeImplode(data, c.Options), data.size(), ImplodeFlags(c.Options)));
  EXPECT_EQ(p.Output, data);
  // One flush per started block, the rounded-up quotient, so the empty case expects none.
  EXPECT_EQ(p.Flushes, static_cast<int>((data.size() + TZipPipeline::BlockSize - 1) /
                                        TZipPipeline::BlockSize));
}

// DeepCodes forces the 16-bit-deep lengths on all three trees. DeepCodes2Trees leaves the literal
// lengths empty, because that variant has no literal tree.
const TRoundTrip RoundTrips[] = {
    {"Text4K2Trees", [] { return SampleText(150000, 33); }, {false, false, {}, {}, {}}},
    {"Text8K2Trees", [] { return SampleText(150000, 34); }, {true, false, {}, {}, {}}},
    {"Text4K3Trees", [] { return SampleText(150000, 35); }, {false, true, {}, {}, {}}},
    {"Text8K3Trees", [] { return SampleText(150000, 36); }, {true, true, {}, {}, {}}},
    // Over 200000 compressed bytes: the distance table's wider root.
    {"LargeRandom8K3Trees", [] { return RandomBytes(260000, 37); }, {true, true, {}, {}, {}}},
    // Codes of up to 16 bits in every tree.
    {"DeepCodes",
     [] { return SampleText(50000, 38); },
     {true, true, DeepLiteralCode, DeepLengthCode, DeepLengthCode}},
    {"DeepCodes2Trees",
     [] { return SampleText(50000, 39); },
     {false, false, {}, DeepLengthCode, DeepLengthCode}},
    {"Empty", [] { return std::vector<uint8_t>(); }, {true, true, {}, {}, {}}},
};

INSTANTIATE_TEST_SUITE_P(Encoded, ExplodeRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zip::test
