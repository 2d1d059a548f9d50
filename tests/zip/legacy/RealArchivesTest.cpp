// Archives written by other programs decode byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "LegacyDecode.h"
#include "ZipFixtures.h"

namespace zip::test {
namespace {

// An entry of a stored archive with the method, flag bits, size and CRC its local header and its
// decoded content must show.
struct TRealEntry {
  const char* Archive;
  const char* Entry;
  uint16_t Method;
  uint16_t Flags;  // only the dictionary and tree bits
  uint32_t Size;
  uint32_t Crc;
  bool IsFirstTxt;  // the content is first.txt
};

// Flags 6 sets both the 8 KiB dictionary bit and the literal tree bit, and 0 sets neither. The
// first.txt content appears under all three methods.
const TRealEntry RealEntries[] = {
    {"SHRUNK.ZIP", "TEST1.XML", lmShrink, 0, 76, 0x393a497a, false},
    {"SHRUNK.ZIP", "TEST2.XML", lmShrink, 0, 81, 0xd19abf92, false},
    {"shrink.zip", "FIRST.TXT", lmShrink, 0, 1092, 0x22957a6e, true},
    {"reduce.zip", "first.txt", lmReduce4, 0, 1092, 0x22957a6e, true},
    {"implode.zip", "first.txt", lmImplode, 6, 1092, 0x22957a6e, true},
    {"imploding-4Kdict-2trees.zip", "HEADER.TXT", lmImplode, 0, 818, 0x3222d8c7, false},
    {"imploding-8Kdict-3trees.zip", "LICENSE.TXT", lmImplode, 6, 11560, 0x495fc599, false},
};

class RealArchive : public testing::TestWithParam<TRealEntry> {};

TEST_P(RealArchive, DecodesByteForByte) {
  const TRealEntry& want = GetParam();
  const std::vector<TLocalEntry> entries = ReadLocalEntries(SharedTestData(want.Archive));
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const TLocalEntry& e) { return e.Name == want.Entry; });
  ASSERT_NE(it, entries.end()) << want.Entry;
  ASSERT_EQ(it->Method, want.Method);
  // Masking with 6 keeps only the dictionary and tree bits, so other header flags do not matter.
  ASSERT_EQ(it->Flags & 6, want.Flags);
  ASSERT_EQ(it->UncompressedSize, want.Size);

  TMemoryPipeline p;
  // The header's declared size is the limit, so a stream that decodes to more bytes fails here.
  ASSERT_TRUE(Decode(p, it->Method, it->Data, it->UncompressedSize, it->Flags));
  EXPECT_EQ(p.Output.size(), want.Size);
  EXPECT_EQ(p.Crc(), want.Crc);
  // Comparing with both the table and the header catches a wrong table value as well as a wrong
  // decode.
  EXPECT_EQ(p.Crc(), it->Crc);
  if (want.IsFirstTxt) {
    EXPECT_EQ(p.Output, ReadFileBytes(SharedTestData("first.txt")));
  }
}

// Test names join archive and entry, with every non-alphanumeric character turned into '_', as
// gtest requires. For example, SHRUNK.ZIP and TEST1.XML give SHRUNK_ZIP_TEST1_XML. The cast keeps
// negative chars away from isalnum.
INSTANTIATE_TEST_SUITE_P(LegacyMethods, RealArchive, testing::ValuesIn(RealEntries),
                         [](const testing::TestParamInfo<TRealEntry>& info) {
                           std::string name =
                               std::string(info.param.Archive) + "_" + info.param.Entry;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace zip::test
