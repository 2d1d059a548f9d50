// Decoding one entry: stored and deflated data, progress, the size test,
// unknown methods, data that end early or are corrupt.
#include "rtl/FileSystem.h"
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

class PipelineTest : public TScratchTest {
 protected:
  // Writes the archive bytes to a.zip in the scratch directory, points the extractor at it with
  // output in out, selects every entry, and hooks the bad-CRC and completion events so each test
  // can check them; the lambdas capture this, so the fixture must outlive the extraction.
  void Open(TZipExtractor& z, const std::string& bytes) {
    WriteFile(Dir / "a.zip", bytes);
    z.SetZipName(EnginePath(Dir / "a.zip"));
    z.SetDestDir(EnginePath(Dir / "out"));
    z.DoAll = true;
    // The first two arguments are kept as the calculated and the stored CRC, in that order; the
    // fourth argument is ignored here.
    z.OnBadCRC = [this](TObject*, int32_t calc, int32_t stored, int32_t) {
      BadCrcs.push_back({static_cast<uint32_t>(calc), static_cast<uint32_t>(stored)});
    };
    z.OnUnZipComplete = [this](TObject*, int32_t count) { Completed.push_back(count); };
  }
  // One pair per OnBadCRC event, as (calculated, stored); tests count it to see how many entries
  // failed.
  std::vector<std::pair<uint32_t, uint32_t>> BadCrcs;
  // The count passed to each OnUnZipComplete event, which lets tests see how many entries were
  // done even when Extract throws.
  std::vector<int32_t> Completed;
};

// Each fixture archive is extracted into its own folder and compared, by content and by path list,
// with the tree of the same name under FixtureDir()/unzip.
TEST_F(PipelineTest, InfoZipArchivesExtractLikeUnzip) {
  // Stored, deflated, forced ZIP64, with comments, and streamed with data
  // descriptors: the same tree as Info-ZIP unzip makes of each.
  for (const char* name : {"stored", "deflated", "zip64", "comment", "stream", "docs-only"}) {
    SCOPED_TRACE(name);
    TZipExtractor z;
    z.SetZipName(EnginePath(FixtureDir() / "archives" / (std::string(name) + ".zip")));
    z.SetDestDir(EnginePath(Dir / name));
    z.DoAll = true;
    z.RecreateDirs = true;
    z.OverwriteMode = Always;
    z.Extract();
    // With OverwriteMode Always the second run must extract every entry again over the files left
    // by the first, so its count equals EntryCount().
    EXPECT_EQ(z.Extract(), z.EntryCount()) << "second run over the first";
    EXPECT_EQ(TreeOf(Dir / name), TreeOf(FixtureDir() / "unzip" / name));
    EXPECT_EQ(PathsOf(Dir / name), PathsOf(FixtureDir() / "unzip" / name));
  }
}

TEST_F(PipelineTest, StoredEntryFlushesInBlocksAndReportsFilePercent) {
  TZipExtractor z;
  // 70000 stored bytes in 32768-byte blocks give three writes: 32768/70000 is 46.8% shown as 47,
  // 65536/70000 is 93.6% shown as 94, and the last 4464 bytes reach 100.
  Open(z, BuildZip({{"big.bin", std::string(70000, 'q'), 0}}).Bytes);
  z.OverwriteMode = Always;
  std::vector<int32_t> filePercent, totalPercent;
  z.OnFilePercentDone = [&](TObject*, int32_t p) { filePercent.push_back(p); };
  z.OnTotalPercentDone = [&](TObject*, int32_t p) { totalPercent.push_back(p); };
  EXPECT_EQ(z.Extract(), 1);
  EXPECT_EQ(filePercent, (std::vector<int32_t>{47, 94, 100}));
  // With a single entry in the archive, total progress follows file progress step for step.
  EXPECT_EQ(totalPercent, (std::vector<int32_t>{47, 94, 100}));
  EXPECT_EQ(ReadFile(Dir / "out" / "big.bin"), std::string(70000, 'q'));
}

TEST_F(PipelineTest, EmptyStoredEntryWritesNothingAndIsGood) {
  TZipExtractor z;
  // A zero-length entry must still produce a file and count as extracted, but no block is copied,
  // so no file-percent event fires.
  Open(z, BuildZip({{"empty", "", 0}}).Bytes);
  int events = 0;
  z.OnFilePercentDone = [&](TObject*, int32_t) { ++events; };
  EXPECT_EQ(z.Extract(), 1);
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(fs::exists(Dir / "out" / "empty"));
  EXPECT_EQ(fs::file_size(Dir / "out" / "empty"), 0u);
}

TEST_F(PipelineTest, EntryFileGetsTheStoredDate) {
  TZipExtractor z;
  Open(z, BuildZip({{"dated.txt", "x", 0}}).Bytes);  // 2021-03-04 10:00:00 local
  z.Extract();
  const auto written = fs::last_write_time(Dir / "out" / "dated.txt");
  const auto now = fs::file_time_type::clock::now();
  // The stored date lies years back, so a file left with the current time would fail this; 300
  // days leaves room for clock and time-zone differences.
  EXPECT_GT(now - written, std::chrono::hours(24 * 300));
}

// The date is set on the output file before it is closed; it must hold
// after the close for a file that reaches the disk in one write at the close
// and for one written in several blocks, with the flush at close as without,
// and a read-only entry is dated and read-only.
TEST_F(PipelineTest, EntryDateAndAttributesHoldAfterTheClose) {
  const uint32_t dos = 0x52645000;  // 2021-03-04 10:00:00, local time
  TTestEntry readOnly{"ro.txt", "read only", 0};
  // Only this entry has external attributes 0x21; the loop below expects the read-only bit exactly
  // on the entry with that value.
  readOnly.ExternalAttributes = 0x21;
  const std::vector<TTestEntry> entries = {
      {"small.txt", "x", 0}, {"big.bin", std::string(100000, 'b'), 8}, readOnly};
  // Each pass writes to its own folder, so the two runs never overwrite each other's files.
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush);
    TZipExtractor z;
    Open(z, BuildZip(entries).Bytes);
    const fs::path out = Dir / (flush ? "flushed" : "plain");
    z.SetDestDir(EnginePath(out));
    z.FlushFilesOnClose = flush;
    ASSERT_EQ(z.Extract(), 3);
    for (const TTestEntry& e : entries) {
      SCOPED_TRACE(e.Name);
      EXPECT_EQ(ReadFile(out / e.Name), e.Data);
      // FileAge returns the DOS date-time, so it can be compared directly with the value stored in
      // the archive.
      EXPECT_EQ(rtl::FileAge(EnginePath(out / e.Name)), static_cast<int32_t>(dos));
      EXPECT_EQ((rtl::FileGetAttr(EnginePath(out / e.Name)) & rtl::faReadOnly) != 0,
                e.ExternalAttributes == 0x21);
    }
  }
}

// The inflated data run one byte past the declared 99999; Extract must return normally with no
// zlib exception, report the entry through OnBadCRC once, and leave no partial file behind.
TEST_F(PipelineTest, DeflatedEntryLongerThanItsStoredSizeFailsOnSizeNotZlib) {
  TZipExtractor z;
  TTestEntry e{"long.txt", std::string(100000, 'z'), 8};
  e.USize = 99999;
  Open(z, BuildZip({e}).Bytes);
  EXPECT_EQ(z.Extract(), 0);
  ASSERT_EQ(BadCrcs.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir / "out" / "long.txt"));
}

// Method 9 is one the engine does not decode: the test expects one message box with id 197 and
// flags 0, answered idOK, then a failed entry, while the stored entry after it still comes out.
TEST_F(PipelineTest, UnknownMethodIsAnnouncedAndThenFails) {
  TZipExtractor z;
  TTestEntry e{"m9.bin", "payload", 9};
  Open(z, BuildZip({e, {"ok.txt", "fine", 0}}).Bytes);
  std::vector<std::string> shown;
  z.OnHandleMessage = [&](TObject*, int32_t id, const std::string& text, const std::string& caption,
                          uint32_t flags, int32_t& answer) {
    shown.push_back(std::to_string(id) + "|" + text + "|" + caption + "|" + std::to_string(flags));
    answer = idOK;
  };
  EXPECT_EQ(z.Extract(), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"197|Unknown Compression Method|Zip Error|0"}));
  EXPECT_EQ(BadCrcs.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir / "out" / "m9.bin"));
  EXPECT_EQ(ReadFile(Dir / "out" / "ok.txt"), "fine");
}

// The CRC of zero bytes is 0, so a CRC check alone would pass an entry that produced no output;
// the entry must fail anyway.
TEST_F(PipelineTest, UnknownMethodWithZeroCrcStillFailsWhenItProducedNothing) {
  TZipExtractor z;
  TTestEntry e{"m9.bin", "payload", 9};
  e.Crc = 0;
  Open(z, BuildZip({e}).Bytes);
  z.OnHandleMessage = [](TObject*, int32_t, const std::string&, const std::string&, uint32_t,
                         int32_t& answer) { answer = idOK; };
  EXPECT_EQ(z.Extract(), 0);
  EXPECT_FALSE(fs::exists(Dir / "out" / "m9.bin"));
}

// Stored CRC is forced to a wrong value, so the event must carry it as the second value and the
// real crc32 of "contents" as the first.
TEST_F(PipelineTest, CrcMismatchReportsBothValuesAndTheRunGoesOn) {
  TZipExtractor z;
  TTestEntry bad{"bad.txt", "contents", 8};
  bad.Crc = 0x12345678;
  Open(z, BuildZip({bad, {"good.txt", "fine", 8}}).Bytes);
  EXPECT_EQ(z.Extract(), 1);
  ASSERT_EQ(BadCrcs.size(), 1u);
  EXPECT_EQ(BadCrcs[0].second, 0x12345678u);
  EXPECT_EQ(BadCrcs[0].first,
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("contents"), 8)));
  EXPECT_FALSE(fs::exists(Dir / "out" / "bad.txt"));
  EXPECT_EQ(ReadFile(Dir / "out" / "good.txt"), "fine");
}

// Only the second entry's central-directory sizes are raised to 10000000, far past the end of the
// file; reading its data must throw EFatalUnzipError.
TEST_F(PipelineTest, StoredDataRunningPastTheEndOfTheArchiveEndsTheRun) {
  TBuiltZip built =
      BuildZip({{"first.txt", "complete", 0}, {"cut.bin", std::string(5000, 'c'), 0}});
  const size_t second = built.CentralOffsets[1];
  PatchLE32(built.Bytes, second + 20, 10000000);  // compressed size
  PatchLE32(built.Bytes, second + 24, 10000000);  // uncompressed size
  TZipExtractor z;
  Open(z, built.Bytes);
  try {
    z.Extract();
    FAIL() << "no exception";
  } catch (const EFatalUnzipError& e) {
    EXPECT_EQ(e.Message(), "Premature end of file reached");
  }
  // The completion event still fires before the exception leaves Extract, counting the one entry
  // already finished, and that entry's file stays on disk.
  EXPECT_EQ(Completed, (std::vector<int32_t>{1}));
  EXPECT_EQ(ReadFile(Dir / "out" / "first.txt"), "complete");
}

TEST_F(PipelineTest, DeflateDataEndingEarlyFailsTheEntryWithoutHanging) {
  // The compressed size covers only half of the deflate stream.
  TBuiltZip built = BuildZip({{"half.txt", std::string(200000, 'd') + "tail", 8}});
  // The deflate stream begins after the 30-byte fixed local header and the 8-character name
  // "half.txt"; half the span from there to the central directory becomes the new compressed size.
  const uint32_t half = static_cast<uint32_t>((built.CentralStart - 30 - 8) / 2);
  // Offset 18 is the compressed size in the local header at the start of the archive; the central
  // copy is patched next, so both agree.
  PatchLE32(built.Bytes, 18, half);
  PatchLE32(built.Bytes, built.CentralOffsets[0] + 20, half);
  TZipExtractor z;
  Open(z, built.Bytes);
  // The inflater runs out of input before the stream ends; the entry must fail through OnBadCRC
  // instead of waiting for more data.
  EXPECT_EQ(z.Extract(), 0);
  EXPECT_EQ(BadCrcs.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir / "out" / "half.txt"));
}

TEST_F(PipelineTest, CorruptDeflateDataEndsWithTheZlibError) {
  TBuiltZip built = BuildZip({{"x.txt", std::string(1000, 'x'), 8}});
  std::string bytes = built.Bytes;
  // 30 fixed header bytes plus the 5-character name "x.txt" put the first data byte at 35.
  bytes[30 + 5] = static_cast<char>(0xFF);  // first byte of the data: reserved block type 3
  TZipExtractor z;
  Open(z, bytes);
  try {
    z.Extract();
    FAIL() << "no exception";
  } catch (const EZCompressionError& e) {
    EXPECT_EQ(e.Message(), "error");
  }
  // Corrupt deflate data throw EZCompressionError out of Extract, unlike a short stream; the
  // completion event still fires, with zero entries done.
  EXPECT_EQ(Completed, (std::vector<int32_t>{0}));
}

}  // namespace

namespace {

using namespace zip;
using namespace enginetest;

class RealWorldArchiveTest : public TScratchTest {};

// Each archive is copied into the scratch directory first, so extraction never touches the shared
// test data; every entry must come out with no CRC failure.
TEST_F(RealWorldArchiveTest, LegacyMethodsAndAesArchivesOfOtherProgramsExtractCleanly) {
  // Shrink, reduce, implode (both dictionary and tree variants) and AES of
  // every strength, as written by other programs.
  const std::string firstTxt = ReadFile(fs::path(TAVIX_SHARED_TESTDATA) / "first.txt");
  // An empty Entry means only the entry count and CRCs are checked for that archive; the named
  // ones are also compared byte for byte with first.txt.
  const struct {
    const char* Archive;
    const char* Entry;  // holds first.txt when not empty
  } cases[] = {{"SHRUNK.ZIP", ""},
               {"shrink.zip", "FIRST.TXT"},
               {"reduce.zip", "first.txt"},
               {"implode.zip", "first.txt"},
               {"imploding-4Kdict-2trees.zip", ""},
               {"imploding-8Kdict-3trees.zip", ""},
               {"aes_archive.zip", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Archive);
    const fs::path copy = Dir / c.Archive;
    fs::copy_file(fs::path(TAVIX_SHARED_TESTDATA) / c.Archive, copy);
    TZipExtractor z;
    z.SetZipName(EnginePath(copy));
    z.SetDestDir(EnginePath(Dir / "out" / c.Archive));
    z.DoAll = true;
    // The password is only needed by the AES archive; the other archives ignore it.
    z.Password = "helloworld";
    int badCrcs = 0;
    z.OnBadCRC = [&](TObject*, int32_t, int32_t, int32_t) { ++badCrcs; };
    const int32_t extracted = z.Extract();
    EXPECT_EQ(extracted, z.EntryCount());
    EXPECT_EQ(badCrcs, 0);
    if (*c.Entry) {
      EXPECT_EQ(ReadFile(Dir / "out" / c.Archive / c.Entry), firstTxt);
    }
  }
}

}  // namespace
