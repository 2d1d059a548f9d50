// The component's face: defaults, property writers, copying, messages.
#include <gtest/gtest.h>

#include "zip/engine/ZipExtractor.h"

namespace {

using namespace zip;

// A new TZipExtractor starts with no entries and these defaults; the version, build and release
// level are fixed, so their setters leave them unchanged.
TEST(ComponentTest, FreshEngineHasItsDefaultsAndFixedVersion) {
  TZipExtractor z;
  EXPECT_EQ(z.EntryCount(), 0);
  EXPECT_EQ(z.SortMode, ByNone);
  EXPECT_EQ(z.OverwriteMode, Prompt);
  EXPECT_EQ(z.IncompleteZipMode, izAssumeMulti);
  EXPECT_TRUE(z.DoProcessMessages);
  EXPECT_TRUE(z.RetainAttributes);
  EXPECT_EQ(z.StreamBufferSize, 8192u);
  EXPECT_EQ(z.VolumeKind, vkSingle);
  z.SetThisVersion(5);
  z.SetThisBuild(9);
  z.SetThisReleaseLevel("Beta");
  EXPECT_EQ(z.ThisVersion(), 451);
  EXPECT_EQ(z.ThisBuild(), 1);
  EXPECT_EQ(z.ThisReleaseLevel(), "Release");
}

TEST(ComponentTest, DestDirLosesExactlyOneTrailingBackslash) {
  const struct {
    const char* In;
    const char* Stored;
  } cases[] = {{"D:\\out\\", "D:\\out"}, {"C:\\", "C:"}, {"x\\\\", "x\\"}, {"plain", "plain"}};
  // Only one backslash is removed: a doubled one keeps one, and a drive root loses its own and
  // becomes "C:".
  for (const auto& c : cases) {
    TZipExtractor z;
    z.SetDestDir(c.In);
    EXPECT_EQ(z.DestDir(), c.Stored) << c.In;
  }
}

// SetRootDir adds the backslash and replaces the whole relative path list with the new root; an
// empty root leaves a list holding one empty string.
TEST(ComponentTest, RootDirGetsOneBackslashAndBecomesTheOnlyRelativePath) {
  TZipExtractor z;
  z.RelativePathList().Add("old\\");
  z.SetRootDir("data");
  EXPECT_EQ(z.RootDir(), "data\\");
  ASSERT_EQ(z.RelativePathList().Count(), 1);
  EXPECT_EQ(z.RelativePathList()[0], "data\\");
  z.SetRootDir("");
  EXPECT_EQ(z.RootDir(), "");
  ASSERT_EQ(z.RelativePathList().Count(), 1);
  EXPECT_EQ(z.RelativePathList()[0], "");
}

TEST(ComponentTest, AssignCopiesSettingsAndListsButNotDecryptOrMessageHandlers) {
  TZipExtractor a;
  a.SetZipName("x.zip");
  a.SetDestDir("out");
  a.FilesList().Add("*.txt");
  a.DoAll = true;
  a.OEMConvert = oemNever;
  a.OnEndUnZip = [](TObject*, int32_t, const std::string&) {};
  a.OnDecrypt = [](TObject*, uint8_t*, int32_t, const std::string&) {};
  a.OnHandleMessage = [](TObject*, int32_t, const std::string&, const std::string&, uint32_t,
                         int32_t&) {};
  TZipExtractor b;
  b.Assign(a);
  EXPECT_EQ(b.ZipName(), "x.zip");
  EXPECT_EQ(b.DestDir(), "out");
  ASSERT_EQ(b.FilesList().Count(), 1);
  EXPECT_EQ(b.FilesList()[0], "*.txt");
  EXPECT_TRUE(b.DoAll);
  EXPECT_TRUE(static_cast<bool>(b.OnEndUnZip));
  EXPECT_FALSE(static_cast<bool>(b.OnDecrypt));
  EXPECT_FALSE(static_cast<bool>(b.OnHandleMessage));
  // OEMConvert is not taken from the source either: b reports oemFlexible even though a was set to
  // oemNever.
  EXPECT_EQ(b.OEMConvert, oemFlexible);
}

TEST(ComponentTest, AssignFromAnotherKindOfObjectIsAConversionError) {
  TZipExtractor z;
  rtl::TStringList list;
  // A TStringList is not a TZipExtractor, so Assign throws instead of copying.
  EXPECT_THROW(z.Assign(list), rtl::EConvertError);
}

TEST(ComponentTest, MessageHandlerAnswersInsteadOfTheMessageBox) {
  TZipExtractor z;
  int32_t seenId = 0;
  uint32_t seenFlags = 99;
  z.OnHandleMessage = [&](TObject*, int32_t id, const std::string& text, const std::string& caption,
                          uint32_t flags, int32_t& answer) {
    seenId = id;
    seenFlags = flags;
    EXPECT_EQ(text, "t");
    EXPECT_EQ(caption, "c");
    answer = 42;
  };
  // With a handler set, ShowEngineMessage passes on the id, text, caption and flags, and returns
  // whatever the handler writes to answer.
  EXPECT_EQ(z.ShowEngineMessage(196, "t", "c", mbYesNo), 42);
  EXPECT_EQ(seenId, 196);
  EXPECT_EQ(seenFlags, mbYesNo);
}

#ifndef _WIN32
TEST(ComponentTest, WithoutHandlerOnPosixTheAnswerChangesNothing) {
  TZipExtractor z;
  testing::internal::CaptureStderr();
  // Without a handler the text goes to stderr and the answer is the declining button of each set:
  // No, Cancel, or OK when OK is the only choice.
  EXPECT_EQ(z.ShowEngineMessage(196, "Replace?", "File Exists Alert", mbYesNo), idNo);
  EXPECT_EQ(z.ShowEngineMessage(184, "disk", "", mbOKCancel), idCancel);
  EXPECT_EQ(z.ShowEngineMessage(197, "m", "Zip Error", mbOK), idOK);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Replace?"), std::string::npos);
}

TEST(ComponentTest, DialogsCountAsCancelledWithoutAUserInterface) {
  TZipExtractor z;
  try {
    // A "?" value stands for asking the user; with no user interface this counts as a cancel and
    // throws EUserCanceled.
    z.SetDestDir("?");
    FAIL() << "no exception";
  } catch (const EUserCanceled& e) {
    EXPECT_EQ(e.Message(), "User canceled Set Desination Directory");
  }
  try {
    z.SetZipName("C:\\x\\?");
    FAIL() << "no exception";
  } catch (const EUserCanceled& e) {
    EXPECT_EQ(e.Message(), "User canceled setting zip file name.");
  }
}
#endif

TEST(ComponentTest, MessageTableHoldsTheNumberedTexts) {
  EXPECT_EQ(LoadZipStr(IDS_INVALIDZIP), "Not a valid zip file!");
  EXPECT_EQ(LoadZipStr(IDS_ZIPFILESFILTER),
            "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files "
            "(*.*)|*.*");
  // An id with no text in the table gives an empty string rather than an error.
  EXPECT_EQ(LoadZipStr(180), "");
}

}  // namespace
