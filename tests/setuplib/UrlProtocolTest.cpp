/*
 * Registers and removes the tavixstart URL protocol under HKEY_CLASSES_ROOT and checks its keys
 * through the raw helpers; the fixture deletes the whole tavixstart tree before and after each
 * test. ScriptedBoxes records any error box instead of showing it, and each test requires that
 * none appeared.
 */
#include <gtest/gtest.h>

#include "setuplib/SetupLib.h"
#include "tests/setuplib/RegistryFixture.h"
#include "tests/setuplib/Scratch.h"

using namespace testing_support;
using namespace setuplib;

namespace {
class UrlProtocol : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTree(HKEY_CLASSES_ROOT, "tavixstart"); }
  void TearDown() override { DeleteTree(HKEY_CLASSES_ROOT, "tavixstart"); }
};
const char kCommand[] = "tavixstart\\shell\\open\\command";
}  // namespace

TEST_F(UrlProtocol, CommandQuotesProgramAndLinkAndSecondRegistrationReplacesFirst) {
  ScriptedBoxes boxes;
  ASSERT_TRUE(InstallTavixProtocol("C:\\Program Files\\Corvane Software\\Tavix\\Tavix.exe"));
  // The "URL Protocol" value must exist and be empty, which RegString tells apart from
  // "<missing>".
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "tavixstart", "URL Protocol"), "");
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "tavixstart", ""), "<missing>");  // no description
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kCommand, ""),
            "\"C:\\Program Files\\Corvane Software\\Tavix\\Tavix.exe\" \"%1\"");

  ASSERT_TRUE(InstallTavixProtocol("D:\\Apps\\Tavix\\Tavix.exe"));
  // The second registration overwrites the command and adds no icon key.
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kCommand, ""), "\"D:\\Apps\\Tavix\\Tavix.exe\" \"%1\"");
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart\\DefaultIcon"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UrlProtocol, RemovalTakesEveryKeyBelowEvenForeignOnes) {
  ScriptedBoxes boxes;
  ASSERT_TRUE(InstallTavixProtocol("C:\\T\\Tavix.exe"));
  SetRegString(HKEY_CLASSES_ROOT, "tavixstart\\shell\\open\\command\\extra", "", "x");
  SetRegString(HKEY_CLASSES_ROOT, "tavixstart\\DefaultIcon", "", "icon");
  // Removal deletes the whole tree, including keys the installer never wrote.
  EXPECT_TRUE(UninstallTavixProtocol());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"));
  // Removing again: nothing there, nothing shown, still true.
  EXPECT_TRUE(UninstallTavixProtocol());
  EXPECT_TRUE(boxes.shown.empty());
}
