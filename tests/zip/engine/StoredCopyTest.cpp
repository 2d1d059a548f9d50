// Stored entries larger than the engine's copy chunk: byte-for-byte output,
// progress, and every check of the buffered copy (CRC, size, early end).
#include <algorithm>
#include <optional>

#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

// Several MiB that repeat nowhere within a chunk and end inside a block.
std::string BigData() {
  std::string s(3 * 1024 * 1024 + 12345, '\0');
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

class StoredCopyTest : public TScratchTest {
 protected:
  // A small entry ahead puts the big one's data at an offset no page starts
  // at; the one behind shows the archive is read on from the right place.
  TBuiltZip Build(const TTestEntry& big) {
    return BuildZip({{"head.txt", "ahead", 0}, big, {"tail.txt", "behind", 0}});
  }
  int32_t Extract(const std::string& bytes) {
    WriteFile(Dir / "a.zip", bytes);
    TZipExtractor z;
    z.SetZipName(EnginePath(Dir / "a.zip"));
    z.SetDestDir(EnginePath(Dir / "out"));
    z.DoAll = true;
    z.OnBadCRC = [this](TObject*, int32_t, int32_t, int32_t) { ++BadCrcs; };
    z.OnFilePercentDone = [this](TObject*, int32_t p) { FilePercent.push_back(p); };
    return z.Extract();
  }
  const std::string Data = BigData();
  int BadCrcs = 0;
  std::vector<int32_t> FilePercent;
};

TEST_F(StoredCopyTest, BigEntryComesOutWholeWithProgressPerBlock) {
  EXPECT_EQ(Extract(Build({"big.bin", Data, 0}).Bytes), 3);
  EXPECT_EQ(BadCrcs, 0);
  EXPECT_TRUE(ReadFile(Dir / "out" / "big.bin") == Data);
  EXPECT_EQ(ReadFile(Dir / "out" / "head.txt"), "ahead");
  EXPECT_EQ(ReadFile(Dir / "out" / "tail.txt"), "behind");
  // head, every 32 KiB block of big, tail.
  const size_t blocks = (Data.size() + 32767) / 32768;
  ASSERT_EQ(FilePercent.size(), blocks + 2);
  EXPECT_TRUE(std::is_sorted(FilePercent.begin() + 1, FilePercent.end() - 1));
  EXPECT_EQ(FilePercent[blocks], 100);
}

TEST_F(StoredCopyTest, DamagedOrOversizedBigEntryFailsAndTheRunGoesOn) {
  const TBuiltZip clean = Build({"big.bin", Data, 0});
  const size_t dataStart = clean.Bytes.find(Data.substr(0, 64));
  ASSERT_NE(dataStart, std::string::npos);
  struct TCase {
    const char* Name;
    size_t FlippedByte;  // within the entry's data, or npos
    std::optional<uint32_t> USize;
  };
  const size_t none = std::string::npos;
  const TCase cases[] = {
      {"first byte", 0, {}},
      {"inside a later chunk", 2 * 1024 * 1024 + 77, {}},
      {"last byte", Data.size() - 1, {}},
      {"declared one byte short", none, static_cast<uint32_t>(Data.size() - 1)},
      {"declared a chunk short", none, static_cast<uint32_t>(Data.size() - 1024 * 1024)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEntry big{"big.bin", Data, 0};
    big.USize = c.USize;
    std::string bytes = Build(big).Bytes;
    if (c.FlippedByte != none) bytes[dataStart + c.FlippedByte] ^= 0x20;
    fs::remove_all(Dir / "out");
    BadCrcs = 0;
    EXPECT_EQ(Extract(bytes), 2);
    EXPECT_EQ(BadCrcs, 1);
    EXPECT_FALSE(fs::exists(Dir / "out" / "big.bin"));
    EXPECT_EQ(ReadFile(Dir / "out" / "tail.txt"), "behind");
  }
}

TEST_F(StoredCopyTest, BigEntryRunningPastTheEndOfTheArchiveEndsTheRun) {
  TBuiltZip built = BuildZip({{"head.txt", "ahead", 0}, {"big.bin", Data, 0}});
  const size_t big = built.CentralOffsets[1];
  const auto declared = static_cast<uint32_t>(Data.size() + 5 * 1024 * 1024);
  PatchLE32(built.Bytes, big + 20, declared);  // compressed size
  PatchLE32(built.Bytes, big + 24, declared);  // uncompressed size
  try {
    Extract(built.Bytes);
    FAIL() << "no exception";
  } catch (const EFatalUnzipError& e) {
    EXPECT_EQ(e.Message(), "Premature end of file reached");
  }
  EXPECT_EQ(ReadFile(Dir / "out" / "head.txt"), "ahead");
}

}  // namespace
