/*
 * Checks the message-box wrapper, the title taken from the executable name and the administrator
 * check, with ScriptedBoxes recording each box instead of showing it.
 */
#include <gtest/gtest.h>

#include "setuplib/SetupLib.h"
#include "tests/setuplib/Scratch.h"

using namespace testing_support;

TEST(MsgBox, EmptyCaptionShowsApplicationTitleAndAnswerIsReturned) {
  ScriptedBoxes boxes;
  boxes.answers = {IDNO};
  EXPECT_EQ(setuplib::MsgBox("Domanda?", "",
                             setuplib::mbYesNo | setuplib::mbIconWarning | setuplib::mbDefButton2),
            IDNO);
  // With no scripted answer left, a box that is not Yes/No is answered IDOK.
  EXPECT_EQ(setuplib::MsgBox("Fatto."), IDOK);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].caption, rtl::Application().Title());
  EXPECT_EQ(boxes.shown[1].caption, rtl::Application().Title());
  EXPECT_EQ(boxes.shown[0].flags, 0x134u);
}

// Only the file name is cut at its first dot, so "a.b" in a folder is ignored; the first character
// is kept as it is and the rest lower-cased, so "setup" stays lower-case.
TEST(ApplicationTitle, FileNameCutAtFirstDotWithTheRestInLowerCase) {
  struct Case {
    const char* exe;
    const char* title;
  } cases[] = {{"C:\\Dist\\SETUP.EXE", "Setup"},
               {"C:\\a.b\\setup.exe", "setup"},
               {"D:\\x\\TavixSetup.v2.exe", "Tavixsetup"},
               {"NOEXT", "Noext"}};
  for (const Case& c : cases) EXPECT_EQ(rtl::TApplication::TitleFromExeName(c.exe), c.title);
}

TEST(IsAdministrator, WineGrantsTheAdministratorsGroup) {
  ScriptedBoxes boxes;
  EXPECT_TRUE(setuplib::IsAdministrator());
  EXPECT_TRUE(boxes.shown.empty());
  // The impersonation is reverted: the thread has no token of its own left.
  HANDLE token = nullptr;
  // OpenThreadToken fails when the thread carries no impersonation token.
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}
