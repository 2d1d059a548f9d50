// Archives over several volumes: split parts side by side under both naming
// rules, a directory cut between parts, and disks changed in one drive, which
// a folder stands in for here (its file is replaced whenever a disk is asked,
// and the label the drive reports with it).
#ifdef _WIN32
#include <windows.h>
#endif

#include <stdexcept>

#include "tests/zip/engine/EngineTestSupport.h"
#include "tests/zip/engine/StagedDriveLabel.h"
#include "zip/engine/ZipConst.h"
#include "zip/engine/ZipExceptions.h"
#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;
using namespace enginetest;

class VolumesTest : public TScratchTest {
 protected:
  // Extracts everything from the archive z names into Dir/out.
  int32_t ExtractAll(TZipExtractor& z) {
    z.SetDestDir(EnginePath(Dir / "out"));
    z.DoAll = true;
    z.RecreateDirs = true;
    z.OnUnZipComplete = [this](TObject*, int32_t) { ++Completions; };
    return z.Extract();
  }
  int Completions = 0;
};

// ---------------------------------------------------------------------------
// Split parts

struct TSplitCase {
  const char* Archive;  // below the fixture folder
  TBlockMode Mode;
  const char* Reference;  // the tree the set must extract to
};

class SplitSetTest : public VolumesTest, public ::testing::WithParamInterface<TSplitCase> {};

TEST_P(SplitSetTest, ExtractsByteForByte) {
  const TSplitCase& c = GetParam();
  TZipExtractor z;
  z.BlockMode = c.Mode;
  z.SetZipName(EnginePath(FixtureDir() / c.Archive));
  const int32_t extracted = ExtractAll(z);
  EXPECT_EQ(extracted, z.EntryCount());
  EXPECT_EQ(z.VolumeKind, vkSplitParts);
  EXPECT_GT(z.VolumeCount, 2);
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / c.Reference));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SplitSetTest,
    ::testing::Values(TSplitCase{"split/set.zip", bmStandard, "unzip/deflated"},
                      TSplitCase{"split/set64.zip", bmStandard, "unzip/zip64"},
                      TSplitCase{"classic/set.005", bmClassic, "unzip/deflated"},
                      TSplitCase{"longnames/set.zip", bmStandard, "longnames/src"}));

TEST_F(VolumesTest, PartNamesComeFromTheEventWithTheirPlaceInTheSet) {
  TZipExtractor z;
  z.SetZipName(EnginePath(FixtureDir() / "split" / "set.zip"));
  std::vector<std::pair<int32_t, TSplitPartType>> asked;
  z.OnFileNameForSplitPart = [&](TObject*, std::string& name, int32_t n, TSplitPartType type) {
    EXPECT_EQ(name, EnginePath(FixtureDir() / "split" / "set"));
    asked.emplace_back(n, type);
    name = EnginePath(FixtureDir() / "classic" / rtl::Format("set.%3.3d", n));
  };
  ExtractAll(z);
  const std::vector<std::pair<int32_t, TSplitPartType>> expected = {
      {1, spFirst}, {2, spMiddle}, {3, spMiddle}, {4, spMiddle}, {5, spLast}};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "deflated"));
  EXPECT_EQ(z.ZipName(), EnginePath(FixtureDir() / "classic" / "set.005"));
}

// A central header cut between two parts: zip never writes one, so the set is
// built from a single archive cut inside its third central header. The
// directory starts on the first part, which is opened before any entry.
TEST_F(VolumesTest, CentralHeaderCutBetweenPartsIsJoined) {
  std::vector<TTestEntry> entries;
  for (int i = 0; i < 5; ++i)
    entries.emplace_back("entry-" + std::to_string(i) + ".txt", std::string(300 + i, 'a' + i), 8);
  TBuiltZip built = BuildZip(entries);
  const size_t cut = built.CentralOffsets[2] + 20;
  std::string last = built.Bytes.substr(cut);
  const size_t end = built.EndStart - cut;
  last[end + 4] = 1;  // this volume: the second
  last[end + 6] = 0;  // the directory starts on the first
  last[end + 8] = 2;  // central headers starting on this volume
  WriteFile(Dir / "cut.z01", built.Bytes.substr(0, cut));
  WriteFile(Dir / "cut.zip", last);

  TZipExtractor z;
  z.SetZipName(EnginePath(Dir / "cut.zip"));
  EXPECT_EQ(ExtractAll(z), 5);
  for (const TTestEntry& e : entries) EXPECT_EQ(ReadFile(Dir / "out" / e.Name), e.Data) << e.Name;
}

// ---------------------------------------------------------------------------
// Missing and damaged parts

TEST_F(VolumesTest, MissingPartEndsTheRunWithTheOpenErrorNamingIt) {
  for (const char* part : {"set.z01", "set.z03"}) {
    SCOPED_TRACE(part);
    fs::remove_all(Dir / "set");
    fs::copy(FixtureDir() / "split", Dir / "set");
    fs::remove(Dir / "set" / part);
    TZipExtractor z;
    z.SetZipName(EnginePath(Dir / "set" / "set.zip"));
    Completions = 0;
    try {
      ExtractAll(z);
      ADD_FAILURE() << "the run went on without the part";
    } catch (const rtl::EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    EXPECT_EQ(Completions, 1);
  }
}

TEST_F(VolumesTest, TruncatedPartFailsTheEntriesItHeld) {
  fs::copy(FixtureDir() / "split", Dir / "set");
  fs::resize_file(Dir / "set" / "set.z02", 30000);
  TZipExtractor z;
  z.SetZipName(EnginePath(Dir / "set" / "set.zip"));
  int badCrcs = 0;
  z.OnBadCRC = [&](TObject*, int32_t, int32_t, int32_t) { ++badCrcs; };
  bool failed = false;
  try {
    failed = ExtractAll(z) < z.EntryCount() || badCrcs > 0;
  } catch (const Exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed) << "a cut part was reported as a sound extraction";
  EXPECT_EQ(Completions, 1);
}

// ---------------------------------------------------------------------------
// Disks changed in one drive

class DiskSpanTest : public VolumesTest {
 protected:
  void SetUp() override {
    VolumesTest::SetUp();
    const fs::path split = FixtureDir() / "split";
    for (int n = 1; fs::exists(split / rtl::Format("set.z%2.2d", n)); ++n)
      Disks.push_back(split / rtl::Format("set.z%2.2d", n));
    Disks.push_back(split / "set.zip");
    Insert(static_cast<int32_t>(Disks.size()));
  }
  // Puts disk n (1-based) in the drive, labelled label.
  void Insert(int32_t n, const std::string& label = "") {
    fs::create_directories(Drive());
    Eject();  // the MinGW library will not copy over an existing file
    fs::copy_file(Disks[static_cast<size_t>(n - 1)], Drive() / "set.zip");
    Label.Label = label;
  }
  void Eject() {
    fs::remove(Drive() / "set.zip");
    Label.Label.clear();
  }
  fs::path Drive() const { return Dir / "drive"; }
  // An engine on the drive's archive, its directory read from the last disk.
  void Open(TZipExtractor& z) {
    z.SetZipName(EnginePath(Drive() / "set.zip"));
    z.VolumeKind = vkDiskSpan;  // what a removable drive gives
  }
  std::vector<fs::path> Disks;
  TStagedDriveLabel Label;
};

std::string BackupLabel(int32_t n) {
  return rtl::Format("BACKUP %3.3d", n);
}

TEST_F(DiskSpanTest, PromptAsksForEachDiskWithOkAndCancel) {
  TZipExtractor z;
  Open(z);
  z.VerifyVolumeLabels = false;
  std::vector<std::string> texts;
  z.OnHandleMessage = [&](TObject*, int32_t id, const std::string& text, const std::string& caption,
                          uint32_t flags, int32_t& answer) {
    EXPECT_EQ(id, IDS_INSERTDISK);
    EXPECT_EQ(caption, "");
    EXPECT_EQ(flags, mbOKCancel);
    texts.push_back(text);
    const int32_t n = static_cast<int32_t>(texts.size());
    if (n < 3) Insert(n);
    answer = n < 3 ? idOK : idCancel;
  };
  try {
    ExtractAll(z);
    ADD_FAILURE() << "Cancel did not end the run";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled loading new disk.");
  }
  const std::vector<std::string> expected = {"Please insert disk 1 of the multi-disk set.",
                                             "Please insert disk 2 of the multi-disk set.",
                                             "Please insert disk 3 of the multi-disk set."};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(Completions, 1);
}

TEST_F(DiskSpanTest, WithoutLabelCheckAnyDiskHoldingTheFileIsTaken) {
  TZipExtractor z;
  Open(z);
  z.VerifyVolumeLabels = false;
  std::vector<int32_t> asked;
  z.OnGetNextDisk = [&](TObject*, int32_t n, std::string& name) {
    EXPECT_EQ(name, EnginePath(Drive() / "set.zip"));
    // The first time the drive is empty: the same disk must be asked again.
    if (asked.empty() || asked.back() != n)
      Eject();
    else
      Insert(n);
    asked.push_back(n);
  };
  const int32_t extracted = ExtractAll(z);
  EXPECT_EQ(extracted, z.EntryCount());
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "deflated"));
  // Disks in order from the first, each asked twice.
  ASSERT_GE(asked.size(), 8u);
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(asked[i], static_cast<int32_t>(i / 2 + 1)) << "request " << i;
  EXPECT_EQ(z.ZipName(), EnginePath(Drive() / "set.zip"));
}

// The labels of the disks put in, one for each request, and the disks the
// engine asks for in turn.
struct TLabelCase {
  const char* Title;
  std::vector<std::string> Labels;
  std::vector<int32_t> Asked;
};

void PrintTo(const TLabelCase& c, std::ostream* out) {
  *out << c.Title;
}

class DiskLabelTest : public DiskSpanTest, public ::testing::WithParamInterface<TLabelCase> {};

TEST_P(DiskLabelTest, DiskIsTakenOnceItsLabelEndsInItsNumber) {
  const TLabelCase& c = GetParam();
  TZipExtractor z;
  Open(z);
  std::vector<int32_t> asked;
  z.OnGetNextDisk = [&](TObject*, int32_t n, std::string& name) {
    asked.push_back(n);
    if (asked.size() > c.Labels.size())
      name.clear();  // asked once too often: give up
    else
      Insert(n, c.Labels[asked.size() - 1]);
  };
  const int32_t extracted = ExtractAll(z);
  EXPECT_EQ(extracted, z.EntryCount());
  EXPECT_EQ(asked, c.Asked);
  EXPECT_EQ(Label.Roots.size(), asked.size()) << "a disk was taken without reading its label";
  EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "deflated"));
#ifdef _WIN32
  // Read from the archive's own drive.
  for (const std::string& root : Label.Roots) EXPECT_EQ(root, "Z:\\");
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Labels, DiskLabelTest,
    ::testing::Values(TLabelCase{"RightFirstTime",
                                 {BackupLabel(1), BackupLabel(2), BackupLabel(3), BackupLabel(4),
                                  BackupLabel(5)},
                                 {1, 2, 3, 4, 5}},
                      TLabelCase{"SecondDiskLabelledAsTheThird",
                                 {BackupLabel(1), BackupLabel(3), BackupLabel(2), BackupLabel(3),
                                  BackupLabel(4), BackupLabel(5)},
                                 {1, 2, 2, 3, 4, 5}},
                      TLabelCase{"OnlyTheLastThreeCharactersCount",
                                 {"001", "X002", "DISCO-003", "4 004", "TAVIX SET 005"},
                                 {1, 2, 3, 4, 5}},
                      TLabelCase{"NumberNotAtTheEnd",
                                 {"001 BACKUP", BackupLabel(1), "", BackupLabel(2), BackupLabel(3),
                                  BackupLabel(4), BackupLabel(5)},
                                 {1, 1, 2, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<TLabelCase>& info) { return info.param.Title; });

// The built-in prompt shows the arrow and puts back the cursor shown before,
// when answered and when its handler fails. Where there is no cursor (POSIX)
// the same path still runs.
TEST_F(DiskSpanTest, PromptShowsTheArrowAndPutsThePreviousCursorBack) {
#ifdef _WIN32
  const HCURSOR arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  const HCURSOR hourglass = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
#endif
  for (const bool handlerFails : {false, true}) {
    SCOPED_TRACE(handlerFails ? "handler fails" : "answered");
    fs::remove_all(Dir / "out");
    Insert(static_cast<int32_t>(Disks.size()));
#ifdef _WIN32
    SetCursor(hourglass);
#endif
    TZipExtractor z;
    Open(z);
    int32_t prompts = 0;
    z.OnHandleMessage = [&](TObject*, int32_t, const std::string&, const std::string&, uint32_t,
                            int32_t& answer) {
      ++prompts;
#ifdef _WIN32
      EXPECT_EQ(GetCursor(), arrow) << "prompt " << prompts;
#endif
      if (handlerFails) throw std::runtime_error("handler failed");
      const bool diskLeft = prompts <= static_cast<int32_t>(Disks.size());
      if (diskLeft) Insert(prompts, BackupLabel(prompts));
      answer = diskLeft ? idOK : idCancel;
    };
    if (handlerFails) {
      EXPECT_THROW(ExtractAll(z), std::runtime_error);
      EXPECT_EQ(prompts, 1);
    } else {
      const int32_t extracted = ExtractAll(z);
      EXPECT_EQ(extracted, z.EntryCount());
      EXPECT_EQ(prompts, static_cast<int32_t>(Disks.size()));
      EXPECT_EQ(TreeOf(Dir / "out"), TreeOf(FixtureDir() / "unzip" / "deflated"));
    }
#ifdef _WIN32
    EXPECT_EQ(GetCursor(), hourglass);
#endif
  }
}

TEST_F(DiskSpanTest, DiskWithoutItsNumberInTheLabelIsAskedAgain) {
  // The drive's label never ends in the disk's number here.
  TZipExtractor z;
  Open(z);
  std::vector<int32_t> asked;
  z.OnGetNextDisk = [&](TObject*, int32_t n, std::string& name) {
    Insert(n);
    asked.push_back(n);
    if (asked.size() == 4) name.clear();
  };
  EXPECT_THROW(ExtractAll(z), EUserCanceled);
  EXPECT_EQ(asked, std::vector<int32_t>(4, 1));
  EXPECT_EQ(Completions, 1);
}

}  // namespace
