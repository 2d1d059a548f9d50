// Opening archives: the directory from the end record, archives without one,
// the rebuild from local headers, the side file, comments and indexes.
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

// Fixture that writes hand-built or cut archives into the scratch folder and checks how opening
// them comes out: the loaded entry count, ArchiveRepaired and extraction.
class OpenArchiveTest : public TScratchTest {
 protected:
  // Three entries in a hand-built archive.
  std::vector<TTestEntry> ThreeEntries() const {
    return {{"one.txt", "first", 0},
            {"dir/two.txt", std::string(5000, 'b'), 8},
            {"three.txt", "third entry", 8}};
  }
  // Returns the path in the engine's form, ready for SetZipName.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFile(Dir / name, bytes);
    return EnginePath(Dir / name);
  }
  // The three entries extracted by z into Dir/out must hold their data.
  void ExpectThreeExtracted(TZipExtractor& z) {
    z.SetDestDir(EnginePath(Dir / "out"));
    z.DoAll = true;
    // RecreateDirs is needed so "dir/two.txt" lands in out/dir, where the check reads it.
    z.RecreateDirs = true;
    EXPECT_EQ(z.Extract(), 3);
    EXPECT_EQ(ReadFile(Dir / "out" / "one.txt"), "first");
    EXPECT_EQ(ReadFile(Dir / "out" / "dir" / "two.txt"), std::string(5000, 'b'));
    EXPECT_EQ(ReadFile(Dir / "out" / "three.txt"), "third entry");
  }
};

TEST_F(OpenArchiveTest, SoundArchiveGivesTheEndRecordsEntryCount) {
  TZipExtractor z;
  z.SetZipName(EnginePath(FixtureDir() / "archives" / "deflated.zip"));
  z.ReadDirectory();
  // The fixture's end record gives 10 entries; a sound single-volume file is not marked as
  // repaired.
  EXPECT_EQ(z.EntryCount(), 10);
  EXPECT_EQ(z.VolumeKind, vkSingle);
  EXPECT_FALSE(z.ArchiveRepaired);
}

TEST_F(OpenArchiveTest, SameNameInOtherLetterCaseKeepsTheDirectory) {
  TZipExtractor z;
  const std::string name = Write("Case.zip", BuildZip(ThreeEntries()).Bytes);
  z.SetZipName(name);
  z.ReadDirectory();
  ASSERT_EQ(z.EntryCount(), 3);
  std::string upper = name;
  // The whole path is upper-cased, folders included.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  z.SetZipName(upper);
  // Setting the same name in other letter case keeps the loaded directory without another
  // ReadDirectory, while a different name empties it.
  EXPECT_EQ(z.EntryCount(), 3);
  z.SetZipName(name + ".other");
  EXPECT_EQ(z.EntryCount(), 0);
}

TEST_F(OpenArchiveTest, NoEndRecordWithDefaultsLoadsNothingAndExtractReportsIncomplete) {
  TBuiltZip built = BuildZip(ThreeEntries());
  TZipExtractor z;
  // Cutting at EndStart keeps the local headers and the central directory but drops the end
  // record; in the default mode this loads no entries and only Extract raises.
  z.SetZipName(Write("cut.zip", built.Bytes.substr(0, built.EndStart)));
  z.ReadDirectory();
  EXPECT_EQ(z.EntryCount(), 0);
  z.SetDestDir(EnginePath(Dir / "out"));
  z.DoAll = true;
  try {
    z.Extract();
    FAIL() << "no exception";
  } catch (const EIncompleteZip& e) {
    EXPECT_EQ(e.Message(), "Incomplete Zip File");
  }
}

TEST_F(OpenArchiveTest, NoEndRecordAsNotAZipRaisesAndForgetsTheName) {
  TBuiltZip built = BuildZip(ThreeEntries());
  TZipExtractor z;
  z.IncompleteZipMode = izAssumeNotAZip;
  z.SetZipName(Write("cut.zip", built.Bytes.substr(0, built.EndStart)));
  try {
    z.ReadDirectory();
    FAIL() << "no exception";
  } catch (const ENotAZipFile& e) {
    EXPECT_EQ(e.Message(), "Not a valid zip file!");
  }
  // After the failure the extractor no longer holds the name.
  EXPECT_EQ(z.ZipName(), "");
}

TEST_F(OpenArchiveTest, HandlerOfIncompleteArchivesMayChooseTheRebuild) {
  TBuiltZip built = BuildZip(ThreeEntries());
  TZipExtractor z;
  int asked = 0;
  z.OnInCompleteZip = [&](TObject*, TIncompleteZipMode& mode) {
    ++asked;
    mode = izAssumeBad;
  };
  // Cut at CentralStart, only the local headers remain; the handler is asked once, chooses
  // izAssumeBad, and the rebuild finds all three entries.
  z.SetZipName(Write("cut.zip", built.Bytes.substr(0, built.CentralStart)));
  z.ReadDirectory();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(z.EntryCount(), 3);
  EXPECT_TRUE(z.ArchiveRepaired);
  ExpectThreeExtracted(z);
}

TEST_F(OpenArchiveTest, RebuildMergesTheCentralHeadersThatAreStillThere) {
  // End record gone, central directory intact: the entries come from the
  // local headers and take the central headers' attributes.
  std::vector<TTestEntry> entries = ThreeEntries();
  entries[0].ExternalAttributes = 0x21;
  TBuiltZip built = BuildZip(entries);
  TZipExtractor z;
  z.IncompleteZipMode = izAssumeBad;
  z.SetZipName(Write("noend.zip", built.Bytes.substr(0, built.EndStart)));
  z.ReadDirectory();
  ASSERT_EQ(z.EntryCount(), 3);
  // The attributes set on entry 0 survive the rebuild, and a positive central offset shows its
  // central header was found and merged.
  EXPECT_EQ(z.Entry(0).ExternalAttributes, 0x21u);
  EXPECT_GT(z.Entry(0).CentralHeaderOffset, 0);
  EXPECT_TRUE(z.ArchiveRepaired);
}

TEST_F(OpenArchiveTest, DamagedCentralHeaderTurnsIntoARebuild) {
  TBuiltZip built = BuildZip(ThreeEntries());
  // Breaks the first byte of the second central header's signature; even in the default mode the
  // reader falls back to the rebuild.
  built.Bytes[built.CentralOffsets[1]] = 'X';  // second central signature broken
  TZipExtractor z;
  z.SetZipName(Write("garbled.zip", built.Bytes));
  z.ReadDirectory();
  EXPECT_EQ(z.EntryCount(), 3);
  EXPECT_TRUE(z.ArchiveRepaired);
  ExpectThreeExtracted(z);
}

TEST_F(OpenArchiveTest, RebuildFindingNoLocalHeaderIsABadZipFile) {
  TZipExtractor z;
  z.IncompleteZipMode = izAssumeBad;
  // 3000 bytes with no local header: the rebuild finds nothing and raises EBadZipFile, whose
  // message is the same as the not-a-zip one.
  z.SetZipName(Write("junk.zip", std::string(3000, 'j')));
  try {
    z.ReadDirectory();
    FAIL() << "no exception";
  } catch (const EBadZipFile& e) {
    EXPECT_EQ(e.Message(), "Not a valid zip file!");
  }
}

TEST_F(OpenArchiveTest, SelfExtractorScanStartsAtByte14000) {
  // The same headers behind a short stub are not seen; behind a stub of
  // 14000 bytes they are.
  const std::string body = BuildZip(ThreeEntries()).Bytes;
  const std::string noEnd = body.substr(0, BuildZip(ThreeEntries()).CentralStart);
  for (size_t stub : {size_t{100}, size_t{14000}}) {
    TZipExtractor z;
    z.IncompleteZipMode = izAssumeBad;
    z.SetZipName(Write("setup" + std::to_string(stub) + ".EXE", std::string(stub, 'M') + noEnd));
    // Behind a 100-byte stub the headers lie before the point where the scan of a self-extractor
    // starts, so none is found; behind 14000 bytes the first header sits exactly at that point.
    if (stub < 14000) {
      EXPECT_THROW(z.ReadDirectory(), EBadZipFile);
    } else {
      z.ReadDirectory();
      EXPECT_EQ(z.EntryCount(), 3);
    }
  }
}

TEST_F(OpenArchiveTest, SideFileSuppliesTheLostCentralDirectory) {
  TBuiltZip built = BuildZip(ThreeEntries(), "", "side comment");
  // The .zfc file beside the archive holds the central directory and end record cut from it;
  // reading them counts as a sound open, not a repair.
  Write("lost.zfc", built.Bytes.substr(built.CentralStart));
  TZipExtractor z;
  z.SetZipName(Write("lost.zip", built.Bytes.substr(0, built.CentralStart)));
  z.ReadDirectory();
  EXPECT_EQ(z.EntryCount(), 3);
  EXPECT_FALSE(z.ArchiveRepaired);
  ExpectThreeExtracted(z);
}

TEST_F(OpenArchiveTest, CommentsAreReadOnDemand) {
  TZipExtractor z;
  z.SetZipName(EnginePath(FixtureDir() / "archives" / "comment.zip"));
  z.ReadDirectory();
  EXPECT_EQ(z.ArchiveComment(), "archive comment");
  TZipExtractor plain;
  plain.SetZipName(EnginePath(FixtureDir() / "archives" / "deflated.zip"));
  plain.ReadDirectory();
  // An archive without comments gives empty strings for both the archive and an entry.
  EXPECT_EQ(plain.ArchiveComment(), "");
  EXPECT_EQ(plain.EntryComment(0), "");
}

TEST_F(OpenArchiveTest, BadIndexRaisesListErrorWithTheIndex) {
  TZipExtractor z;
  z.SetZipName(Write("three.zip", BuildZip(ThreeEntries()).Bytes));
  z.ReadDirectory();
  for (int32_t index : {-1, 3}) {
    try {
      z.EntryName(index);
      FAIL() << "no exception for " << index;
    } catch (const rtl::EListError& e) {
      // Indexes -1 and 3 both lie outside 0..2, and the message includes the bad index.
      EXPECT_EQ(e.Message(), "Index " + std::to_string(index) + " is out of range");
    }
  }
  // EntryName gives the name without its folder: "dir/two.txt" comes back as "two.txt".
  EXPECT_EQ(z.EntryName(1), "two.txt");
}

TEST_F(OpenArchiveTest, SortModeOrdersTheIndexedView) {
  TZipExtractor z;
  z.SortMode = ByName;
  z.SetZipName(Write("three.zip", BuildZip(ThreeEntries()).Bytes));
  z.ReadDirectory();
  std::vector<std::string> names;
  for (int32_t i = 0; i < z.EntryCount(); ++i) names.push_back(z.EntryName(i));
  // ByName sorts by the full stored path: "dir/two.txt" < "one.txt" < "three.txt", hence two, one,
  // three.
  EXPECT_EQ(names, (std::vector<std::string>{"two.txt", "one.txt", "three.txt"}));
}

TEST_F(OpenArchiveTest, ChangedFileIsReadAgain) {
  TZipExtractor z;
  const std::string name = Write("grow.zip", BuildZip(ThreeEntries()).Bytes);
  z.SetZipName(name);
  z.ReadDirectory();
  ASSERT_EQ(z.EntryCount(), 3);
  std::vector<TTestEntry> two = ThreeEntries();
  two.pop_back();
  Write("grow.zip", BuildZip(two).Bytes);
  // The archive is rewritten with two entries and its write time moved two hours on, marking the
  // file as changed so the next ReadDirectory reads it again.
  fs::last_write_time(Dir / "grow.zip",
                      fs::last_write_time(Dir / "grow.zip") + std::chrono::hours(2));
  z.ReadDirectory();
  EXPECT_EQ(z.EntryCount(), 2);
}

// A central header whose extra-field length claims bytes that are not
// there: skipping them lands inside the next header, which is then found by
// stepping back over the excess. The entry keeps no central extra field, so
// its comment, read later, is still its own.
TEST_F(OpenArchiveTest, CentralExtraLengthPastTheRecordIsSteppedBack) {
  TBuiltZip built = BuildZip(ThreeEntries());
  std::string& b = built.Bytes;
  const std::string comment = "the first entry's comment";
  const size_t header = built.CentralOffsets[0];
  const auto put16 = [&](size_t at, size_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  // The fixed part of a central header is 46 bytes, so the comment goes right after the 7-byte
  // name.
  b.insert(header + 46 + std::string("one.txt").size(), comment);
  // The 10 claimed extra bytes and the 25-byte comment together run 10 bytes past this header into
  // the next one.
  put16(header + 30, 10);  // extra-field length, with no extra field written
  put16(header + 32, comment.size());
  // The inserted comment makes the central directory and everything after it 25 bytes longer, so
  // the size stored in the end record is patched at its offset 12.
  const size_t centralSize = built.EndStart - built.CentralStart + comment.size();
  PatchLE32(b, built.EndStart + comment.size() + 12, static_cast<uint32_t>(centralSize));

  TZipExtractor z;
  z.SetZipName(Write("extra.zip", b));
  z.ReadDirectory();
  ASSERT_EQ(z.EntryCount(), 3);
  EXPECT_FALSE(z.ArchiveRepaired);
  // The excess is stepped back over, so no central extra field is kept and comment 0 is read
  // correctly while entry 1 has none.
  EXPECT_EQ(z.Entry(0).CentralExtraLength, 0);
  EXPECT_EQ(z.EntryComment(0), comment);
  EXPECT_EQ(z.EntryComment(1), "");
  ExpectThreeExtracted(z);
}

// With KeepZipOpen the archive stays open from one operation to the next:
// where the system lets it be deleted meanwhile, the next run still reads
// it. Without, every operation closes it and the next opens it by name.
TEST_F(OpenArchiveTest, KeepZipOpenHoldsTheArchiveBetweenOperations) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TZipExtractor z;
    z.KeepZipOpen = keep;
    z.SetZipName(Write("held.zip", BuildZip(ThreeEntries()).Bytes));
    ExpectThreeExtracted(z);
    // Extract must leave the KeepZipOpen setting as the caller left it.
    EXPECT_EQ(z.KeepZipOpen, keep) << "the run's own setting is undone";
    std::error_code error;
    // The error_code form keeps a refused delete from throwing, so the outcome can be compared on
    // each system.
    const bool removed = fs::remove(Dir / "held.zip", error);
#ifdef _WIN32
    EXPECT_EQ(removed, !keep) << "an open archive cannot be deleted";
#else
    EXPECT_TRUE(removed);
#endif
    fs::remove_all(Dir / "out");
    // With the archive held open, the second run still reads it after the delete; without,
    // reopening the deleted name raises EFOpenError.
    if (keep)
      ExpectThreeExtracted(z);
    else
      EXPECT_THROW(z.Extract(), rtl::EFOpenError);
  }
}

TEST_F(OpenArchiveTest, NotAZipAndMissingFilesEndCleanly) {
  const struct {
    const char* Name;
    std::string Bytes;
    bool Create;
  } cases[] = {{"text.zip", "just some text, not an archive", true},
               {"empty-ish.zip", std::string(21, '\0'), true},
               {"missing.zip", "", false}};
  for (const auto& c : cases) {
    TZipExtractor z;
    z.IncompleteZipMode = izAssumeNotAZip;
    const std::string name = c.Create ? Write(c.Name, c.Bytes) : EnginePath(Dir / c.Name);
    z.SetZipName(name);
    EXPECT_THROW(z.ReadDirectory(), rtl::Exception) << c.Name;
    EXPECT_EQ(z.EntryCount(), 0);
  }
}

}  // namespace

namespace {

using namespace zip;
using namespace enginetest;

class SplitArchiveTest : public TScratchTest {};

TEST_F(SplitArchiveTest, PartsAreOpenedInTurnAndTheLastOneNamed) {
  TZipExtractor z;
  z.SetZipName(EnginePath(FixtureDir() / "split" / "set.zip"));
  z.SetDestDir(EnginePath(Dir / "out"));
  z.DoAll = true;
  z.RecreateDirs = true;
  const int32_t extracted = z.Extract();
  // Every entry in the split set is extracted, and the output matches the unzipped fixture.
  EXPECT_EQ(extracted, z.EntryCount());
  EXPECT_EQ(z.VolumeKind, vkSplitParts);
  EXPECT_GT(z.VolumeCount, 2);
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "deflated"));
  const std::string name = z.ZipName();
  // After the run the name is that of the last part, with a backslash before set.zip.
  EXPECT_EQ(name.substr(name.size() - 8), "\\set.zip") << "the last part holds the directory";
}

}  // namespace
