// The extraction run: selection, folders, destination paths, existing files,
// events and the count.
#include "rtl/FileSystem.h"
#include "tests/zip/engine/EngineTestSupport.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

// Fixture that builds an archive in the scratch folder, points an extractor at it and records what
// the start and skip events report, so each test can check counts and skip reasons as well as the
// files on disk.
class ExtractionRunTest : public TScratchTest {
 protected:
  // Three files and two folder entries.
  std::vector<TTestEntry> FilesAndFolders() const {
    // Two folder entries and three files of three bytes each, one of them named in upper case to
    // test case-blind patterns, and two different third fields across the files.
    return {Folder("top/"),
            {"top/a.txt", "aaa", 8},
            Folder("top/sub/"),
            {"top/sub/b.TXT", "bbb", 0},
            {"c.dat", "ccc", 8}};
  }
  // Writes the archive as a.zip, extracts into Dir/out and installs the two recording handlers; a
  // test that sets its own OnStartUnZipInfo or OnSkippingFile afterwards replaces the recorder.
  void Open(TZipExtractor& z, const std::vector<TTestEntry>& entries) {
    WriteFile(Dir / "a.zip", BuildZip(entries).Bytes);
    z.SetZipName(EnginePath(Dir / "a.zip"));
    z.SetDestDir(EnginePath(Dir / "out"));
    // Keeps the number of entries the run will visit and their total size, as announced before any
    // entry is extracted.
    z.OnStartUnZipInfo = [this](TObject*, int32_t n, int64_t total, bool&) {
      NumFiles = n;
      TotalBytes = total;
    };
    // Appends each skip reason in order, so tests can compare the whole sequence of skips, not
    // just their count.
    z.OnSkippingFile = [this](TObject*, TSkipReason reason, const std::string&, int32_t, bool&) {
      Skips.push_back(reason);
    };
  }
  // The -1 starting values show whether the start event fired at all.
  int32_t NumFiles = -1;
  int64_t TotalBytes = -1;
  std::vector<TSkipReason> Skips;
};

TEST_F(ExtractionRunTest, RecreatingFoldersCountsFilesAndFolders) {
  TZipExtractor z;
  Open(z, FilesAndFolders());
  z.DoAll = true;
  z.RecreateDirs = true;
  EXPECT_EQ(z.Extract(), 5);
  EXPECT_EQ(NumFiles, 5);
  // The total is the sum of the uncompressed data, 3 + 3 + 3 = 9; folder entries add nothing.
  EXPECT_EQ(TotalBytes, 9);
  EXPECT_EQ(PathsOf(Dir / "out"),
            (std::vector<std::string>{"c.dat", "top", "top/a.txt", "top/sub", "top/sub/b.TXT"}));
}

// Without RecreateDirs every file lands directly in the destination; folder entries still count in
// the result (5) but not in the announced number (3).
TEST_F(ExtractionRunTest, FlatRunPutsFilesInTheDestinationAndStillVisitsFolders) {
  TZipExtractor z;
  Open(z, FilesAndFolders());
  z.DoAll = true;
  z.RetainAttributes = false;
  EXPECT_EQ(z.Extract(), 5);
  EXPECT_EQ(NumFiles, 3);
  EXPECT_EQ(PathsOf(Dir / "out"), (std::vector<std::string>{"a.txt", "b.TXT", "c.dat"}));
}

TEST_F(ExtractionRunTest, PatternsSelectByWholePathInAnyCaseAndAreUsedUp) {
  TZipExtractor z;
  Open(z, FilesAndFolders());
  z.RecreateDirs = true;
  // With DoAll left off, only the names in FilesList are extracted; "*.txt" matches "top/a.txt"
  // and "top/sub/b.TXT" because it is tried against the whole stored path, ignoring case, while
  // "c.dat" does not match.
  z.FilesList().Add("*.txt");
  EXPECT_EQ(z.Extract(), 2);
  EXPECT_EQ(NumFiles, 2);
  // The patterns are taken out of the list as they are used, so it is empty after the run.
  EXPECT_EQ(z.FilesList().Count(), 0);
  EXPECT_TRUE(fs::exists(Dir / "out" / "top" / "sub" / "b.TXT"));
  EXPECT_FALSE(fs::exists(Dir / "out" / "c.dat"));
}

TEST_F(ExtractionRunTest, StoredPathsNeverLeaveTheDestination) {
  // Every spelling of a way out lands under the destination.
  const struct {
    const char* Stored;
    const char* Expected;
  } cases[] = {{"../../x/evil1.txt", "x/evil1.txt"},
               {"..\\..\\y\\evil2.txt", "y/evil2.txt"},
               {"/abs/evil3.txt", "abs/evil3.txt"},
               {"C:/drive/evil4.txt", "drive/evil4.txt"},
               {"C:evil5.txt", "evil5.txt"},
               {"a/../../evil6.txt", "a/evil6.txt"},
               {"b/.. /... /evil7.txt", "b/evil7.txt"},
               {"\\\\server\\share\\evil8.txt", "server/share/evil8.txt"}};
  std::vector<TTestEntry> entries;
  // Each entry's data is its own stored name, so reading a file back shows which entry was written
  // where.
  for (const auto& c : cases) entries.push_back({c.Stored, c.Stored, 0});
  TZipExtractor z;
  Open(z, entries);
  fs::create_directories(Dir / "out");
  z.DoAll = true;
  z.RecreateDirs = true;
  EXPECT_EQ(z.Extract(), static_cast<int32_t>(entries.size()));
  // Dot-dot segments are dropped rather than resolved: "a/../../evil6.txt" becomes "a/evil6.txt",
  // and segments such as ".. " or "... " go the same way.
  for (const auto& c : cases) EXPECT_EQ(ReadFile(Dir / "out" / c.Expected), c.Stored) << c.Stored;
  // Anything outside "out" other than the archive itself would mean an entry escaped; the rfind
  // with position 0 is a prefix test.
  for (const auto& p : PathsOf(Dir)) EXPECT_TRUE(p == "a.zip" || p.rfind("out", 0) == 0) << p;
}

TEST_F(ExtractionRunTest, RootDirIsStrippedFromMatchingFolders) {
  TZipExtractor z;
  Open(z, {{"data/sub/a.txt", "a", 0}, {"other/b.txt", "b", 0}, {"DATA/c.txt", "c", 0}});
  z.DoAll = true;
  z.RecreateDirs = true;
  // The root folder is matched ignoring case, so "data/sub/a.txt" and "DATA/c.txt" both lose it;
  // "other/b.txt" does not match and keeps its path.
  z.SetRootDir("data");
  EXPECT_EQ(z.Extract(), 3);
  EXPECT_EQ(PathsOf(Dir / "out"),
            (std::vector<std::string>{"c.txt", "other", "other/b.txt", "sub", "sub/a.txt"}));
}

TEST_F(ExtractionRunTest, OverwriteModesDecideAboutExistingFiles) {
  // The entry is dated 2021-03-04 10:00:00; the existing file is older,
  // equal or newer.
  const uint32_t entryDos = 0x52645000;
  const uint32_t olderDos = 0x42645000, newerDos = 0x62645000;
  const struct {
    TUZOverwriteMode Mode;
    uint32_t ExistingDos;
    int PromptAnswer;  // -1: no handler
    bool Replaced;
  } cases[] = {{Always, entryDos, -1, true},    {Never, olderDos, -1, false},
               {ifNewer, olderDos, -1, true},   {ifNewer, entryDos, -1, false},
               {ifOlder, newerDos, -1, true},   {ifOlder, olderDos, -1, false},
               {Prompt, entryDos, idYes, true}, {Prompt, entryDos, idNo, false},
               {Prompt, entryDos, idOK, false}};
  // Each case starts again from an existing f.txt holding "old" with the case's date, so whether
  // it holds "new" after the run shows the decision.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " answer " << c.PromptAnswer);
    Skips.clear();
    WriteFile(Dir / "out" / "f.txt", "old");
    ASSERT_TRUE(rtl::FileSetDate(EnginePath(Dir / "out" / "f.txt"), int32_t(c.ExistingDos)));
    TZipExtractor z;
    Open(z, {{"f.txt", "new", 0, 0, entryDos}});
    z.DoAll = true;
    z.OverwriteMode = c.Mode;
    std::string question;
    z.OnHandleMessage = [&](TObject*, int32_t id, const std::string& text, const std::string&,
                            uint32_t, int32_t& answer) {
      EXPECT_EQ(id, IDS_FILEEXISTALERT);
      question = text;
      answer = c.PromptAnswer;
    };
    // A kept file counts as not extracted and is reported once as srNoOverwrite.
    EXPECT_EQ(z.Extract(), c.Replaced ? 1 : 0);
    EXPECT_EQ(ReadFile(Dir / "out" / "f.txt"), c.Replaced ? "new" : "old");
    EXPECT_EQ(Skips,
              c.Replaced ? std::vector<TSkipReason>{} : std::vector<TSkipReason>{srNoOverwrite});
    if (c.Mode == Prompt) {
      // The question text contains only the file name, not the destination path.
      EXPECT_EQ(question, "Replace existing file f.txt?");
    }
  }
}

TEST_F(ExtractionRunTest, PromptHandlerMayRenameTheOutput) {
  WriteFile(Dir / "out" / "f.txt", "old");
  TZipExtractor z;
  Open(z, {{"f.txt", "new", 0}});
  z.DoAll = true;
  // The handler both allows the overwrite and moves the output, so the existing f.txt stays as it
  // was and the new data goes to renamed.txt.
  z.OnPromptForOverwrite = [&](TObject*, bool& overwrite, int32_t, std::string& fname) {
    overwrite = true;
    fname = EnginePath(Dir / "out" / "renamed.txt");
  };
  EXPECT_EQ(z.Extract(), 1);
  EXPECT_EQ(ReadFile(Dir / "out" / "f.txt"), "old");
  EXPECT_EQ(ReadFile(Dir / "out" / "renamed.txt"), "new");
}

TEST_F(ExtractionRunTest, ReadOnlyTargetIsReplacedOnlyWhenAsked) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    Skips.clear();
    const std::string target = EnginePath(Dir / "out" / "ro.txt");
    // The file is still read-only from the previous iteration; clearing the flag first lets
    // WriteFile replace it.
    if (fs::exists(Dir / "out" / "ro.txt")) rtl::FileSetAttr(target, rtl::faArchive);
    WriteFile(Dir / "out" / "ro.txt", "old");
    ASSERT_TRUE(rtl::FileSetAttr(target, rtl::faReadOnly));
    TZipExtractor z;
    Open(z, {{"ro.txt", "new", 0}});
    z.DoAll = true;
    z.OverwriteMode = Always;
    z.ReplaceReadOnly = replace;
    EXPECT_EQ(z.Extract(), replace ? 1 : 0);
    EXPECT_EQ(ReadFile(Dir / "out" / "ro.txt"), replace ? "new" : "old");
    // Refusing a read-only target is reported as srCreateError, not as srNoOverwrite, even with
    // OverwriteMode Always.
    EXPECT_EQ(Skips,
              replace ? std::vector<TSkipReason>{} : std::vector<TSkipReason>{srCreateError});
    // Made writable again so the file does not stay read-only after the test.
    rtl::FileSetAttr(target, rtl::faArchive);
  }
}

TEST_F(ExtractionRunTest, SkippedEntryLeavesTotalPercentBelowHundred) {
  TZipExtractor z;
  Open(z, {{"keep.txt", std::string(1000, 'k'), 0}, {"skip.txt", std::string(1000, 's'), 0}});
  z.DoAll = true;
  int32_t lastPercent = -1;
  std::vector<std::string> ended;
  z.OnTotalPercentDone = [&](TObject*, int32_t p) { lastPercent = p; };
  // Setting skip in the start handler drops the entry at index 1 before any of its data is
  // written.
  z.OnStartUnZip = [](TObject*, int32_t index, std::string&, bool& skip) { skip = index == 1; };
  z.OnEndUnZip = [&](TObject*, int32_t, const std::string& fname) { ended.push_back(fname); };
  EXPECT_EQ(z.Extract(), 1);
  // Two entries of 1000 bytes each: only the first is processed, so the last total reported is
  // 1000 of 2000, that is 50.
  EXPECT_EQ(lastPercent, 50);
  EXPECT_EQ(ended, (std::vector<std::string>{EnginePath(Dir / "out" / "keep.txt")}));
  EXPECT_FALSE(fs::exists(Dir / "out" / "skip.txt"));
}

TEST_F(ExtractionRunTest, StopNowEndsTheRunBeforeAnyEntry) {
  TZipExtractor z;
  Open(z, FilesAndFolders());
  z.DoAll = true;
  // Stopping in the info handler ends the run before the first entry, yet the completion event
  // still fires, with 0.
  z.OnStartUnZipInfo = [](TObject*, int32_t, int64_t, bool& stop) { stop = true; };
  int32_t completed = -1;
  z.OnUnZipComplete = [&](TObject*, int32_t n) { completed = n; };
  EXPECT_EQ(z.Extract(), 0);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(PathsOf(Dir / "out").empty());
}

TEST_F(ExtractionRunTest, EncryptedEntryWithoutPasswordIsSkipped) {
  TZipExtractor z;
  // The fourth field marks the entry as encrypted; with no password set it is skipped with
  // srBadPassword and the plain entry is still extracted.
  TTestEntry locked{"locked.txt", std::string(12, '\x55') + "secret", 0, 1};
  Open(z, {locked, {"open.txt", "open", 0}});
  z.DoAll = true;
  EXPECT_EQ(z.Extract(), 1);
  EXPECT_EQ(Skips, std::vector<TSkipReason>{srBadPassword});
  EXPECT_FALSE(fs::exists(Dir / "out" / "locked.txt"));
}

// The run remembers the folder it made for one entry and does not check it
// again for the next. A handler that takes the folder away between two
// entries must not make the next one fail or land elsewhere: a folder gone is
// made again, a file in its place makes the entry fail with its event.
TEST_F(ExtractionRunTest, FolderTakenAwayBetweenEntriesIsCheckedAgain) {
  const struct {
    const char* Label;
    const char* Replacement;  // put where the folder was; nullptr: nothing
    std::vector<std::string> Paths;
    std::vector<TSkipReason> Skips;
  } cases[] = {
      {"removed", nullptr, {"top", "top/b.txt", "top/sub", "top/sub/c.txt"}, {}},
      {"replaced by a file", "not a folder", {"top"}, {srCreateError, srCreateError}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Skips.clear();
    fs::remove_all(Dir / "out");
    TZipExtractor z;
    // b.txt is in the folder just made, c.txt below it.
    Open(z, {{"top/a.txt", "a", 0}, {"top/b.txt", "b", 8}, {"top/sub/c.txt", "c", 0}});
    z.DoAll = true;
    z.RecreateDirs = true;
    // Fires only after the first entry, leaving the folder removed, or replaced by a file, for the
    // two entries that follow.
    z.OnEndUnZip = [&](TObject*, int32_t index, const std::string&) {
      if (index != 0) return;
      fs::remove_all(Dir / "out" / "top");
      if (c.Replacement) WriteFile(Dir / "out" / "top", c.Replacement);
    };
    // Every entry that fails is one less extracted: 3 when the folder is only removed, 1 when a
    // file blocks both later entries.
    EXPECT_EQ(z.Extract(), 3 - static_cast<int32_t>(c.Skips.size()));
    EXPECT_EQ(Skips, c.Skips);
    // a.txt never appears because the handler removed it with its folder.
    EXPECT_EQ(PathsOf(Dir / "out"), c.Paths);
    for (const auto& p : PathsOf(Dir)) EXPECT_TRUE(p == "a.zip" || p.rfind("out", 0) == 0) << p;
  }
}

// A single small entry gives exactly one event of each kind, so the log fixes their relative order
// from the announcement to the completion.
TEST_F(ExtractionRunTest, EventsOfOneEntryComeInOrder) {
  TZipExtractor z;
  Open(z, {{"e.txt", "events", 8}});
  z.DoAll = true;
  std::vector<std::string> log;
  z.OnStartUnZipInfo = [&](TObject*, int32_t, int64_t, bool&) { log.push_back("info"); };
  z.OnStartUnZip = [&](TObject*, int32_t, std::string&, bool&) { log.push_back("start"); };
  z.OnFilePercentDone = [&](TObject*, int32_t) { log.push_back("file%"); };
  z.OnTotalPercentDone = [&](TObject*, int32_t) { log.push_back("total%"); };
  z.OnEndUnZip = [&](TObject*, int32_t, const std::string&) { log.push_back("end"); };
  z.OnUnZipComplete = [&](TObject*, int32_t) { log.push_back("complete"); };
  z.Extract();
  EXPECT_EQ(log, (std::vector<std::string>{"info", "start", "file%", "total%", "end", "complete"}));
}

}  // namespace

namespace {

using namespace zip;
using namespace enginetest;

class EmptyDestinationTest : public TScratchTest {};

// No destination is set; stored paths, absolute ones included, are placed below the current
// folder, here Dir/cwd.
TEST_F(EmptyDestinationTest, EmptyDestDirMeansTheCurrentFolderNeverTheRoot) {
  WriteFile(Dir / "a.zip", BuildZip({TTestEntry("/abs/x.txt", "x"), TTestEntry("rel/y.txt", "y"),
                                     TTestEntry("z.txt", "z")})
                               .Bytes);
  const fs::path before = fs::current_path();
  fs::create_directories(Dir / "cwd");
  fs::current_path(Dir / "cwd");
  TZipExtractor z;
  z.SetZipName(EnginePath(Dir / "a.zip"));
  z.DoAll = true;
  z.RecreateDirs = true;
  const int32_t extracted = z.Extract();
  // The working folder is restored straight after the run, before the checks, so later code sees
  // the original one.
  fs::current_path(before);
  EXPECT_EQ(extracted, 3);
  EXPECT_EQ(PathsOf(Dir / "cwd"),
            (std::vector<std::string>{"abs", "abs/x.txt", "rel", "rel/y.txt", "z.txt"}));
}

}  // namespace
