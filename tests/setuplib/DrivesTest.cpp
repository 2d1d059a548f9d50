/*
 * Checks drive enumeration and volume queries against the running system, then the install-folder
 * proposal, which takes a recorded path from a registry key under HKEY_LOCAL_MACHINE or else
 * builds one from the ProgramFilesDir value. The ProposeFolder fixture deletes that key and saves
 * and restores ProgramFilesDir around each test, so cases may rewrite both. Registry state is set
 * and checked through the raw helpers rather than the code under test.
 */
#include <gtest/gtest.h>

#include "rtl/Registry.h"
#include "setuplib/SetupLib.h"
#include "tests/setuplib/RegistryFixture.h"

using namespace testing_support;
using namespace setuplib;

// GetDriveList appends to what the array already holds, and each added entry must be a
// three-character root: an upper-case letter, a colon and a backslash, with C: first.
TEST(Drives, ListHoldsUpperCaseRootsAndNoUsbDriveUnderThisSystem) {
  TArrayString drives{"kept"};
  GetDriveList(drives);
  ASSERT_GE(drives.size(), 2u);
  EXPECT_EQ(drives[0], "kept");  // appended after what the caller passed
  EXPECT_EQ(drives[1], "C:\\");
  // Starts at 1 to skip the caller's own entry, which has no root shape.
  for (size_t i = 1; i < drives.size(); ++i) {
    ASSERT_EQ(drives[i].size(), 3u);
    EXPECT_TRUE(drives[i][0] >= 'A' && drives[i][0] <= 'Z');
    EXPECT_EQ(drives[i].substr(1), ":\\");
  }
  EXPECT_TRUE(IsVolumeReady("C:\\"));
  // Q: is expected not to exist on the test system, so it is neither ready nor given a bus type.
  EXPECT_FALSE(IsVolumeReady("Q:\\"));
  EXPECT_EQ(GetDriveBusType('Q'), 0);  // no such device
  // A lower-case letter is passed here; the test only requires that C is not reported as a USB
  // drive.
  EXPECT_NE(GetDriveBusType('c'), BusTypeUsb);
  // Unlike GetDriveList, GetUsbDrives drops what the array held: "stale" must be gone, and with no
  // USB drive attached nothing is added.
  TArrayString usb{"stale"};
  GetUsbDrives(usb);
  EXPECT_TRUE(usb.empty());
}

namespace {
const char kKey[] = "Software\\Corvane Software\\TavixSuite";
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

class ProposeFolder : public ::testing::Test {
 protected:
  // Deleting the key first keeps a record left by an earlier test from winning; ProgramFilesDir is
  // saved because the cases overwrite it.
  void SetUp() override {
    DeleteTree(HKEY_LOCAL_MACHINE, kKey);
    savedProgramFiles = RegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
  }
  void TearDown() override {
    DeleteTree(HKEY_LOCAL_MACHINE, kKey);
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", savedProgramFiles);
  }
  std::string savedProgramFiles;
};
}  // namespace

// A string under the value name becomes both the installed folder and the proposal, replacing the
// caller's "old" in each.
TEST_F(ProposeFolder, RecordedFolderWinsOverProgramFiles) {
  SetRegString(HKEY_LOCAL_MACHINE, kKey, "InstallPath", "D:\\Tavix");
  std::string installed = "old", proposed = "old";
  ProposeInstallFolder(kKey, "InstallPath", "Corvane Software\\Tavix", installed, proposed);
  EXPECT_EQ(installed, "D:\\Tavix");
  EXPECT_EQ(proposed, "D:\\Tavix");
}

// When the key exists but lacks the value, installed becomes empty and proposed is ProgramFilesDir
// plus the subfolder with one backslash between: "E:\Prog\" gives no doubled backslash and an
// empty ProgramFilesDir gives a leading one. When the key is missing, the caller's folder stays
// and is proposed.
TEST_F(ProposeFolder, WithoutRecordProgramFilesFolderPlusSubFolder) {
  struct Case {
    bool keyExists;
    const char* programFiles;
    const char* callerInstalled;
    const char* installed;
    const char* proposed;
  } cases[] = {
      // Key there, value missing: the stored (empty) value replaces the caller's.
      {true, "C:\\Program Files", "caller", "", "C:\\Program Files\\Corvane Software\\Tavix"},
      {true, "E:\\Prog\\", "", "", "E:\\Prog\\Corvane Software\\Tavix"},
      {true, "", "", "", "\\Corvane Software\\Tavix"},
      // Key missing: the caller's value stays and is proposed.
      {false, "C:\\Program Files", "F:\\Kept", "F:\\Kept", "F:\\Kept"},
  };
  for (const Case& c : cases) {
    DeleteTree(HKEY_LOCAL_MACHINE, kKey);
    // An unrelated value makes the key exist while InstallPath does not.
    if (c.keyExists) SetRegString(HKEY_LOCAL_MACHINE, kKey, "Other", "x");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", c.programFiles);
    std::string installed = c.callerInstalled, proposed = "stale";
    ProposeInstallFolder(kKey, "InstallPath", "Corvane Software\\Tavix", installed, proposed);
    EXPECT_EQ(installed, c.installed) << c.programFiles;
    EXPECT_EQ(proposed, c.proposed) << c.programFiles;
  }
}

// A REG_DWORD under the value name is not read as a string; the registry failure propagates
// instead of falling back to Program Files.
TEST_F(ProposeFolder, NonStringRecordRaisesTheRegistryFailure) {
  SetRegDword(HKEY_LOCAL_MACHINE, kKey, "InstallPath", 7);
  std::string installed, proposed;
  EXPECT_THROW(
      ProposeInstallFolder(kKey, "InstallPath", "Corvane Software\\Tavix", installed, proposed),
      rtl::ERegistryException);
}
