/*
 * Tests the browse button of the main window: the folder the dialog starts on, and how a choice
 * becomes the destination. The scripted machine records each start folder and answers with a set
 * choice or a cancel.
 */
#include "tests/app/InstallerFixture.h"

using namespace testing_support;

TEST_F(InstallerTest, BrowseAppendsTheSubFolderUnlessTheChoiceEndsWithIt) {
  // The product subfolder is appended unless the choice already ends with it, case-insensitively
  // and ignoring a trailing backslash; a longer last name such as "Tavix2" does not count as
  // ending with it.
  struct Case {
    const char* chosen;
    const char* result;
  } cases[] = {
      {"D:\\", "D:\\Corvane Software\\Tavix"},
      {"D:\\Apps", "D:\\Apps\\Corvane Software\\Tavix"},
      {"D:\\Apps\\", "D:\\Apps\\Corvane Software\\Tavix"},
      {"D:\\Apps\\corvane software\\TAVIX\\", "D:\\Apps\\corvane software\\TAVIX"},
      {"D:\\Corvane Software\\Tavix2", "D:\\Corvane Software\\Tavix2\\Corvane Software\\Tavix"},
      {"D:\\Other\\Tavix", "D:\\Other\\Tavix\\Corvane Software\\Tavix"},
  };
  app::TFrmAvvio& f = Start();
  for (const Case& c : cases) {
    machine.dialogChoice = c.chosen;
    f.btSfoglia.Click();
    EXPECT_EQ(f.edDestPath.Text(), c.result) << c.chosen;
    EXPECT_TRUE(f.edDestPath.Focused());
  }
}

TEST_F(InstallerTest, BrowseStartsOnTheBestKnownFolderAndCancelChangesNothing) {
  const std::string existing = scratch / "dist";
  // The start folder is the trimmed text if it exists, else its folder part, else the setup folder
  // with its backslash; "C:relative" keeps "C:" because the colon ends the folder part.
  struct Case {
    std::string edit, start;
  } cases[] = {
      {"  " + existing + "  ", existing},                          // an existing folder, trimmed
      {existing + "\\missing\\deeper", existing + "\\missing\\"},  // its folder part
      {"C:relative", "C:"},
      {"nothing-to-keep", scratch / "dist\\"},  // no folder part: the setup folder
  };
  app::TFrmAvvio& f = Start();
  // A cancel must leave the text exactly as typed, surrounding spaces included.
  machine.dialogConfirms = false;
  for (const Case& c : cases) {
    f.edDestPath.SetText(c.edit);
    machine.dialogStarts.clear();
    f.btSfoglia.Click();
    ASSERT_EQ(machine.dialogStarts.size(), 1u);
    EXPECT_EQ(machine.dialogStarts[0], c.start) << c.edit;
    EXPECT_EQ(f.edDestPath.Text(), c.edit);
  }
}
