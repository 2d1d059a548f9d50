/*
 * Creates, reads and removes shell shortcuts in the real Start-menu Programs and Desktop folders
 * through COM, which the suite's global environment initializes. The fixture deletes a fixed set
 * of suite-only names before and after each test. WorkingFolderOf reads a .lnk back through the
 * shell link interfaces, so the working folder is checked without going through setuplib.
 */
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "setuplib/SetupLib.h"
#include "tests/setuplib/Scratch.h"

using namespace testing_support;
using namespace setuplib;

namespace {

// On failure the zeroed buffer yields an empty string, which SetUp asserts against.
std::string Special(int csidl) {
  char p[MAX_PATH + 1] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, p);
  return p;
}

// Loads the link file through its IPersistFile interface, then asks the shell link for its working
// directory; both interfaces are released before returning.
std::string WorkingFolderOf(const std::string& lnk) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                   reinterpret_cast<void**>(&link));
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  std::wstring w(lnk.begin(), lnk.end());
  file->Load(w.c_str(), STGM_READ);
  char dir[MAX_PATH + 1] = {};
  link->GetWorkingDirectory(dir, sizeof(dir));
  file->Release();
  link->Release();
  return dir;
}

// Shortcut names used only by this suite, so the user's own stay untouched.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    programs = Special(CSIDL_PROGRAMS);
    desktop = Special(CSIDL_DESKTOPDIRECTORY);
    ASSERT_FALSE(programs.empty());
    ASSERT_FALSE(desktop.empty());
    // The desktop folder may not exist on a fresh profile, and the tests write into it.
    MakeDirs(desktop);
    // Leftovers from an interrupted earlier run are removed before the test starts.
    TearDown();
  }
  void TearDown() override {
    Wipe(programs + "\\TavixSuite");
    // These are exactly the desktop names the tests create.
    for (const char* n : {"TavixSuite.lnk", "Other name.lnk", "Elsewhere.lnk", "notes.lnk"})
      DeleteFileA((desktop + "\\" + n).c_str());
  }
  std::string programs, desktop;
};

}  // namespace

TEST_F(Shortcuts, StartMenuShortcutMakesItsFolderAndPointsToTarget) {
  const std::string target = "C:\\Apps With Space\\Tavix\\Tavix.exe";
  CreateShortcut(target, csidlPrograms, "TavixSuite\\TavixSuite", true);
  const std::string lnk = programs + "\\TavixSuite\\TavixSuite.lnk";
  ASSERT_TRUE(IsFile(lnk));
  EXPECT_EQ(GetShortcutTarget(lnk), target);
  // The working folder is the target's folder with a trailing backslash.
  EXPECT_EQ(WorkingFolderOf(lnk), "C:\\Apps With Space\\Tavix\\");

  // Saving again replaces the file with the new target.
  CreateShortcut("C:\\New\\Tavix.exe", csidlPrograms, "TavixSuite\\TavixSuite", true);
  EXPECT_EQ(GetShortcutTarget(lnk), "C:\\New\\Tavix.exe");
}

// With the last argument false, the missing subfolder is not made, so nothing is written.
TEST_F(Shortcuts, WithoutFolderCreationNoShortcutIsWritten) {
  CreateShortcut("C:\\T\\Tavix.exe", csidlDesktopDirectory, "TavixSuite\\Sub", false);
  EXPECT_FALSE(IsDir(desktop + "\\TavixSuite"));
}

TEST_F(Shortcuts, TargetOfNonShortcutOrMissingFileIsEmpty) {
  ScratchDir s("notlink");
  MakeFile(s / "plain.lnk", "not a shell link");
  EXPECT_EQ(GetShortcutTarget(s / "plain.lnk"), "");
  EXPECT_EQ(GetShortcutTarget(s / "absent.lnk"), "");
  EXPECT_EQ(GetShortcutTarget("   "), "");
}

// With a target given, removal deletes the files in the Start-menu folder without recursing, the
// named desktop link, and every other desktop link whose target matches ignoring case; a link
// elsewhere and a plain file named .lnk stay.
TEST_F(Shortcuts, RemoveWithTargetClearsStartMenuFolderAndEveryDesktopLinkToIt) {
  const std::string target = "C:\\Prog\\Tavix\\Tavix.exe";
  CreateShortcut(target, csidlPrograms, "TavixSuite\\TavixSuite", true);
  MakeFile(programs + "\\TavixSuite\\readme.txt");
  MakeDirs(programs + "\\TavixSuite\\Extra");
  CreateShortcut(target, csidlDesktopDirectory, "TavixSuite", false);
  // Same path in different case, so matching must ignore case.
  CreateShortcut("c:\\PROG\\tavix\\TAVIX.EXE", csidlDesktopDirectory, "Other name", false);
  CreateShortcut("C:\\Elsewhere\\Tavix.exe", csidlDesktopDirectory, "Elsewhere", false);
  MakeFile(desktop + "\\notes.lnk", "plain text");

  RemoveShortcuts("TavixSuite", "TavixSuite", target);

  EXPECT_FALSE(IsFile(programs + "\\TavixSuite\\TavixSuite.lnk"));
  EXPECT_FALSE(IsFile(programs + "\\TavixSuite\\readme.txt"));
  EXPECT_TRUE(IsDir(programs + "\\TavixSuite\\Extra"));  // no recursion
  EXPECT_FALSE(IsFile(desktop + "\\TavixSuite.lnk"));
  EXPECT_FALSE(IsFile(desktop + "\\Other name.lnk"));
  EXPECT_TRUE(IsFile(desktop + "\\Elsewhere.lnk"));
  EXPECT_TRUE(IsFile(desktop + "\\notes.lnk"));
}

TEST_F(Shortcuts, RemoveWithoutTargetTakesOnlyTheNamedDesktopLink) {
  const std::string target = "C:\\Prog\\Tavix\\Tavix.exe";
  CreateShortcut(target, csidlPrograms, "TavixSuite\\TavixSuite", true);
  CreateShortcut(target, csidlDesktopDirectory, "TavixSuite", false);
  CreateShortcut(target, csidlDesktopDirectory, "Other name", false);
  // With an empty target only the named desktop link goes; the Start-menu folder, holding no
  // subfolder, is emptied and then removed.
  RemoveShortcuts("TavixSuite", "TavixSuite", "");
  EXPECT_FALSE(IsDir(programs + "\\TavixSuite"));  // emptied, then removed
  EXPECT_FALSE(IsFile(desktop + "\\TavixSuite.lnk"));
  EXPECT_TRUE(IsFile(desktop + "\\Other name.lnk"));
}
