// Unshrink: hand-made code sequences for the table rules, damaged sequences
// that must end decoding quietly, and round trips through the test encoder.
#include <gtest/gtest.h>

#include <string>

#include "LegacyDecode.h"
#include "LzTokens.h"
#include "ShrinkEncoder.h"

namespace zip::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::vector<TCode> At9(std::initializer_list<uint32_t> codes) {
  std::vector<TCode> out;
  for (uint32_t c : codes) out.push_back({c, 9});
  return out;
}

struct TCodeCase {
  const char* Name;
  std::vector<TCode> Codes;
  std::string Expected;  // everything decoded before decoding stops
};

class UnshrinkCodes : public testing::TestWithParam<TCodeCase> {};

TEST_P(UnshrinkCodes, DecodeAsExpected) {
  const TCodeCase& c = GetParam();
  TMemoryPipeline p;
  // Declared size larger than any output: only the codes decide the end.
  ASSERT_TRUE(Decode(p, lmShrink, PackCodes(c.Codes), 1 << 20));
  EXPECT_EQ(std::string(p.Output.begin(), p.Output.end()), c.Expected);
}

const TCodeCase CodeCases[] = {
    {"Literals", At9({'H', 'i'}), "Hi"},
    // A code not yet defined is the previous string plus its own first byte.
    {"UndefinedCodeExtendsPreviousString", At9({'a', 257, 258}), "aaaaaa"},
    {"WidthGrowsFromNextCode",
     {{'a', 9}, {'b', 9}, {256, 9}, {1, 9}, {257, 10}, {'c', 10}},
     "ababc"},
    {"UnknownControlCodeIgnored", At9({'a', 256, 7, 'b'}), "ab"},
    // 257 "ab" keeps its child 259 "abc"; the leaves 258 and 259 are freed
    // and the next entries reuse them from the lowest: 258 "ca", 259 "abc".
    {"PartialClearFreesLeavesOnly", At9({'a', 'b', 257, 'c', 256, 2, 257, 258, 259}),
     "ababcabcaabc"},
    // After the clear 258 is added on the freed 259, which still held "aba";
    // 259 is then added again as "de", so 258 spells shorter than it was.
    {"CodeOnReusedShorterPrefix", At9({'a', 'b', 257, 259, 256, 2, 'd', 'e', 258}), "abababadeded"},
    // 258 is added on the undefined 261, whose string is only known when 258
    // is spelled out: longer than it looked when 258 was added.
    {"CodeOnUndefinedPrefix", At9({'a', 261, 'c', 258}), "aaacccc"},
    // Damaged: more than 13 bits per code.
    {"WidthAbove13Stops",
     {{'a', 9},
      {256, 9},
      {1, 9},
      {256, 10},
      {1, 10},
      {256, 11},
      {1, 11},
      {256, 12},
      {1, 12},
      {256, 13},
      {1, 13},
      {'b', 14}},
     "a"},
    // Damaged: after a clear freed 257, an undefined code walks back to the
    // previous code 257, which is free again: a chain without end.
    {"ChainThroughFreedCodeStops", At9({'a', 257, 256, 2, 300, 'b'}), "aaa"},
    // Damaged: the entry added after the clear lands on the freed previous
    // code itself, so 257 becomes its own prefix.
    {"SelfReferringCodeStops", At9({'a', 257, 256, 2, 'b', 257, 'c'}), "aaab"},
};

INSTANTIATE_TEST_SUITE_P(Codes, UnshrinkCodes, testing::ValuesIn(CodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRoundTrip {
  const char* Name;
  std::vector<uint8_t> (*Data)();  // made when the case runs
  TShrinkOptions Options;
};

class UnshrinkRoundTrip : public testing::TestWithParam<TRoundTrip> {};

TEST_P(UnshrinkRoundTrip, RestoresTheInput) {
  const TRoundTrip& c = GetParam();
  const std::vector<uint8_t> data = c.Data();
  TMemoryPipeline p;
  ASSERT_TRUE(Decode(p, lmShrink, EncodeShrink(data, c.Options), data.size()));
  EXPECT_EQ(p.Output, data);
  // Whole blocks reach the output, plus one partial block at the end.
  EXPECT_EQ(p.Flushes, static_cast<int>((data.size() + TZipPipeline::BlockSize - 1) /
                                        TZipPipeline::BlockSize));
}

const TRoundTrip RoundTrips[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, {}},
    {"OneByte", [] { return Bytes("x"); }, {}},
    // The table fills and stays full: no entries are added any more.
    {"TableFullNoClear", [] { return SampleText(300000, 1); }, {}},
    {"RandomBytesWidenTo13", [] { return RandomBytes(60000, 2); }, {}},
    {"ClearWhenFull", [] { return SampleText(400000, 3); }, {0, true}},
    {"FrequentPartialClears", [] { return SampleText(120000, 4); }, {37, false}},
    {"ClearsOnRandomBytes", [] { return RandomBytes(50000, 5); }, {500, true}},
    {"LongRun", [] { return std::vector<uint8_t>(100000, 'z'); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Encoded, UnshrinkRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zip::test
