// Rebuilding the directory of damaged archives whose entries carry data
// descriptors: streamed archives cut before their central directory or
// before their end record, descriptors of every form, and entries whose data
// end cannot be found.
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

// Fixture archives and their expected trees are generated into the build directory, under
// fixtures/recovery.
fs::path RecoveryFixtures() {
  return fs::path(TAVIX_BINARY_DIR) / "fixtures" / "recovery";
}

// Extracted is the return value of Extract; BadCrcIndexes holds the entry index of every OnBadCRC
// event, in the order they fired.
struct TRun {
  int32_t Extracted = 0;
  std::vector<int32_t> BadCrcIndexes;
};

// Extracts every entry of archive into out, rebuilding the directory.
TRun ExtractRepaired(TZipExtractor& z, const fs::path& archive, const fs::path& out) {
  TRun run;
  z.SetZipName(EnginePath(archive));
  z.SetDestDir(EnginePath(out));
  // izAssumeBad is the incomplete-archive mode every recovery test runs under; RecreateDirs keeps
  // folder entries as folders in the output tree.
  z.IncompleteZipMode = izAssumeBad;
  z.OverwriteMode = Always;
  z.RecreateDirs = true;
  z.DoAll = true;
  // Only the fourth argument, the entry index, is kept, so tests can name exactly which entry
  // failed.
  z.OnBadCRC = [&](TObject*, int32_t, int32_t, int32_t index) {
    run.BadCrcIndexes.push_back(index);
  };
  run.Extracted = z.Extract();
  return run;
}

// ---------------------------------------------------------------------------
// Archives written to a pipe by real tools (make-recovery-fixtures.sh).

struct TStreamedCase {
  const char* Archive;  // in whole/; the cut copies are in archives/
  int32_t Entries;      // folders included
};

// Lets googletest print a parameter by its archive name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const TStreamedCase& c) {
  return os << c.Archive;
}

// The parameter pairs an archive with the suffix of a cut copy, one cut before the central
// directory and one before the end record.
class StreamedArchiveTest
    : public TScratchTest,
      public ::testing::WithParamInterface<std::tuple<TStreamedCase, const char*>> {};

// Both cut forms must rebuild to the same entry count and the same tree as the whole archive, with
// no entry failing.
TEST_P(StreamedArchiveTest, CutArchiveExtractsByteForByte) {
  const auto& [c, cut] = GetParam();
  const fs::path archive = RecoveryFixtures() / "archives" / (std::string(c.Archive) + cut);
  TZipExtractor z;
  const TRun run = ExtractRepaired(z, archive, Dir / "out");
  EXPECT_TRUE(z.ArchiveRepaired);
  EXPECT_EQ(z.EntryCount(), c.Entries);
  EXPECT_EQ(run.Extracted, c.Entries);
  EXPECT_TRUE(run.BadCrcIndexes.empty());
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(RecoveryFixtures() / "trees" / c.Archive));
}

// The nine writers combined with the two cuts give 18 test instances.
INSTANTIATE_TEST_SUITE_P(
    Writers, StreamedArchiveTest,
    ::testing::Combine(
        ::testing::Values(TStreamedCase{"zip-deflated", 7}, TStreamedCase{"zip-stored", 7},
                          TStreamedCase{"zip-zip64", 7}, TStreamedCase{"zip-stdin", 1},
                          TStreamedCase{"python-deflated", 5}, TStreamedCase{"python-stored", 5},
                          TStreamedCase{"nosig-deflated", 5}, TStreamedCase{"nosig-stored", 5},
                          TStreamedCase{"nosig-zip64", 5}),
        ::testing::Values("-nocd.zip", "-noend.zip")),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "zip-deflated" with
      // "-nocd.zip" becomes zip_deflated_nocd_zip.
      std::string name = std::string(std::get<0>(info.param).Archive) + std::get<1>(info.param);
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// ---------------------------------------------------------------------------
// Hand-built streamed archives, without central directory.

enum class TDescriptor { Signed, Unsigned, SignedWide, UnsignedWide, Missing };

// Method 8 is deflated and anything else is stored; SizesInHeader puts the real CRC and sizes in
// the local header, where streamed writers leave them zero.
struct TStreamEntry {
  std::string Name;
  std::string Data;
  uint16_t Method = 0;
  bool SizesInHeader = false;
  TDescriptor Descriptor = TDescriptor::Signed;
};

// Writes each entry as a local header with flag bit 8 set, its data, and the chosen descriptor,
// back to back; no central directory or end record is written, so only recovery can find the
// entries.
std::string StreamedZip(const std::vector<TStreamEntry>& entries) {
  std::string b;
  for (const TStreamEntry& e : entries) {
    const std::string packed = e.Method == 8 ? RawDeflate(e.Data) : e.Data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
    // The wide forms mark both header sizes 0xFFFFFFFF with version 45 and a Zip64 extra block
    // holding the real sizes, or zeros when SizesInHeader is off.
    const bool wide =
        e.Descriptor == TDescriptor::SignedWide || e.Descriptor == TDescriptor::UnsignedWide;
    const uint32_t shownSize = wide ? 0xFFFFFFFF : 0;
    b +=
        ziptest::LocalHeader{
            .VersionNeeded = static_cast<uint16_t>(wide ? 45 : 20),
            .Flags = 8,
            .Method = e.Method,
            .DosDateTime = 0x52645000,
            .Crc = e.SizesInHeader ? crc : 0,
            .CompressedSize =
                e.SizesInHeader && !wide ? static_cast<uint32_t>(packed.size()) : shownSize,
            .UncompressedSize =
                e.SizesInHeader && !wide ? static_cast<uint32_t>(e.Data.size()) : shownSize,
            .Name = e.Name,
            .Extra = wide ? ziptest::Zip64Block({e.SizesInHeader ? e.Data.size() : 0,
                                                 e.SizesInHeader ? packed.size() : 0})
                          : ziptest::Bytes{}}
            .Build<std::string>();
    b += packed;
    // With no descriptor, the next local header follows the data directly, and only header sizes,
    // if present, tell where the data end.
    if (e.Descriptor == TDescriptor::Missing) continue;
    const bool withSignature =
        e.Descriptor == TDescriptor::Signed || e.Descriptor == TDescriptor::SignedWide;
    b += ziptest::DataDescriptor<std::string>(crc, packed.size(), e.Data.size(), withSignature,
                                              wide);
  }
  return b;
}

class HandBuiltRecoveryTest : public TScratchTest {
 protected:
  fs::path Write(const std::string& bytes) {
    WriteFile(Dir / "damaged.zip", bytes);
    return Dir / "damaged.zip";
  }
};

// Four descriptor forms, each with and without sizes in the header, give eight archives; every one
// must yield the four entries byte for byte.
TEST_F(HandBuiltRecoveryTest, EveryDescriptorFormIsSteppedOverWithOrWithoutSizesInTheHeader) {
  const std::string numbers = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += std::to_string(i) + '\n';
    return s;
  }();
  for (TDescriptor form : {TDescriptor::Signed, TDescriptor::Unsigned, TDescriptor::SignedWide,
                           TDescriptor::UnsignedWide}) {
    for (bool sizesInHeader : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "form " << static_cast<int>(form) << ", sizes in header " << sizesInHeader);
      // An empty entry first: a descriptor right at its data start.
      const fs::path archive = Write(StreamedZip({{"empty.txt", "", 0, sizesInHeader, form},
                                                  {"numbers.txt", numbers, 8, sizesInHeader, form},
                                                  {"stored.txt", "stored", 0, sizesInHeader, form},
                                                  {"last.txt", numbers, 8, sizesInHeader, form}}));
      // Clears the previous pass's output, so the tree comparison sees only this pass's files.
      fs::remove_all(Dir / "out");
      TZipExtractor z;
      const TRun run = ExtractRepaired(z, archive, Dir / "out");
      EXPECT_EQ(z.EntryCount(), 4);
      EXPECT_EQ(run.Extracted, 4);
      const std::map<std::string, std::string> expected{{"empty.txt", ""},
                                                        {"numbers.txt", numbers},
                                                        {"stored.txt", "stored"},
                                                        {"last.txt", numbers}};
      EXPECT_EQ(TreeOf(Dir / "out"), expected);
    }
  }
}

// The data of the middle entry have no end that can be found: the entry is
// listed but fails without leaving a file, and the run goes on.
TEST_F(HandBuiltRecoveryTest, EntryWithoutFindableEndFailsAndLeavesNoFile) {
  // For both methods the middle entry has neither header sizes nor a descriptor, so nothing marks
  // where its data stop.
  const std::string text(3000, 't');
  for (uint16_t method : {0, 8}) {
    SCOPED_TRACE(::testing::Message() << "method " << method);
    const fs::path archive =
        Write(StreamedZip({{"first.txt", "first", 8},
                           {"lost.txt", text, method, false, TDescriptor::Missing},
                           {"third.txt", text, 0}}));
    fs::remove_all(Dir / "out");
    TZipExtractor z;
    const TRun run = ExtractRepaired(z, archive, Dir / "out");
    ASSERT_EQ(z.EntryCount(), 3);
    EXPECT_EQ(z.EntryName(1), "lost.txt");
    EXPECT_EQ(run.Extracted, 2);
    // Only index 1, lost.txt, fails; first.txt before it and third.txt after it come out whole.
    EXPECT_EQ(run.BadCrcIndexes, std::vector<int32_t>{1});
    const std::map<std::string, std::string> expected{{"first.txt", "first"}, {"third.txt", text}};
    EXPECT_EQ(TreeOf(Dir / "out"), expected);
  }
}

// The first entry lacks a descriptor but its header sizes let recovery step over its data, so the
// next header is found and all three entries survive.
TEST_F(HandBuiltRecoveryTest, MissingDescriptorBehindKnownSizesLosesNoLaterEntry) {
  const fs::path archive = Write(StreamedZip({{"first.txt", "first", 0, true, TDescriptor::Missing},
                                              {"second.txt", "second", 8, true},
                                              {"third.txt", "third", 0, false}}));
  TZipExtractor z;
  const TRun run = ExtractRepaired(z, archive, Dir / "out");
  EXPECT_EQ(run.Extracted, 3);
  const std::map<std::string, std::string> expected{
      {"first.txt", "first"}, {"second.txt", "second"}, {"third.txt", "third"}};
  EXPECT_EQ(TreeOf(Dir / "out"), expected);
}

TEST_F(HandBuiltRecoveryTest, ArchiveCutInsideTheLastEntrysDataFailsThatEntryOnly) {
  std::string bytes =
      StreamedZip({{"first.txt", "first", 0}, {"cut.txt", std::string(4000, 'c'), 0}});
  // Cutting 1000 bytes lands inside cut.txt's 4000 stored bytes, because only its descriptor
  // follows them; its data cannot be complete.
  bytes.resize(bytes.size() - 1000);
  TZipExtractor z;
  const TRun run = ExtractRepaired(z, Write(bytes), Dir / "out");
  EXPECT_EQ(z.EntryCount(), 2);
  EXPECT_EQ(run.Extracted, 1);
  EXPECT_EQ(run.BadCrcIndexes, std::vector<int32_t>{1});
  EXPECT_EQ(PathsOf(Dir / "out"), std::vector<std::string>{"first.txt"});
}

}  // namespace
