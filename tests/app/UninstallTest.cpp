/*
 * Drives the start form's uninstall button against a staged installation and checks what it
 * removes: the program folder, an emptied maker folder, the registry records, the URL protocol and
 * the shortcuts. Each test builds the installed state with Installed and may then change the
 * fixture, for example by queuing message box answers, dropping administrator rights, replacing
 * the record or making the program read-only. It then calls Start and clicks. Results are read
 * back from the boxes the fixture recorded, from the file system and from the registry. Tests that
 * loop call SetUp again, so each case starts from a fresh fixture.
 */
#include "app/Texts.h"
#include "setuplib/SetupLib.h"
#include "tests/app/InstallerFixture.h"

using namespace testing_support;

namespace {
// An installed product as the install command leaves it.
void Installed(const std::string& folder) {
  // The data folder holds a file, so the uninstall has a tree to remove and not only a flat
  // folder.
  MakeDirs(folder + "\\Dati");
  MakeFile(folder + "\\Tavix.exe", "MZ");
  MakeFile(folder + "\\Dati\\Tavix.ini");
  // The InstallPath value is the record that the failed and partial runs below expect to find
  // unchanged.
  SetRegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath", folder);
  setuplib::InstallTavixProtocol(folder + "\\Tavix.exe");
  // One shortcut goes in a group folder under Programs and one on the desktop; after a full run,
  // both the group folder and the desktop link must be gone.
  setuplib::CreateShortcut(folder + "\\Tavix.exe", setuplib::csidlPrograms, "Tavix\\Tavix", true);
  setuplib::CreateShortcut(folder + "\\Tavix.exe", setuplib::csidlDesktopDirectory, "Tavix", false);
}
}  // namespace

TEST_F(InstallerTest, AdministratorRemovesFolderMakerFolderRecordProtocolAndShortcuts) {
  const std::string folder = scratch / "D\\Corvane Software\\Tavix";
  Installed(folder);
  // This second desktop shortcut has another name and its target spelled in upper case. It is
  // removed as well, so shortcuts are matched by their target regardless of case, not by their
  // name.
  setuplib::CreateShortcut(folder + "\\TAVIX.EXE", setuplib::csidlDesktopDirectory, "Altro", false);
  app::TFrmAvvio& f = Start();
  f.btUninstall.Click();

  // There are exactly two boxes, the confirmation and the final report. No answers are queued, and
  // the uninstall goes ahead.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Confermare disinstallazione?");
  EXPECT_EQ(boxes.shown[0].flags, 0x134u);
  EXPECT_EQ(boxes.shown[1].text, "Disinstallazione completata con successo.");
  EXPECT_EQ(boxes.shown[1].flags, 0x40u);
  EXPECT_FALSE(IsDir(folder));
  // The maker folder above the product folder is left empty, so it is removed too.
  EXPECT_FALSE(IsDir(scratch / "D\\Corvane Software"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMakerKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"));
  EXPECT_FALSE(IsDir(programs + "\\Tavix"));
  EXPECT_FALSE(IsFile(desktop + "\\Tavix.lnk"));
  EXPECT_FALSE(IsFile(desktop + "\\Altro.lnk"));
  // A completed uninstall closes the form.
  EXPECT_TRUE(f.Closed());
}

TEST_F(InstallerTest, NeighboursOfTheInstallationStay) {
  struct Case {
    const char* folder;  // below the scratch folder
    const char* parent;
    bool parentRemoved;
  } cases[] = {
      {"A\\Corvane Software\\Tavix", "A\\Corvane Software", true},
      {"B\\corvane software\\Tavix", "B\\corvane software", false},
      {"C\\Apps\\Tavix", "C\\Apps", false},
  };
  for (const Case& c : cases) {
    // SetUp runs again for each case, so every case starts from a fresh fixture.
    SetUp();
    Installed(scratch / c.folder);
    // This value under another key of the maker keeps that key alive after the product's own key
    // is deleted.
    SetRegString(HKEY_LOCAL_MACHINE, kBriscaKey, "ExePath", "X:\\Brisca");
    app::TFrmAvvio& f = Start();
    f.btUninstall.Click();
    EXPECT_FALSE(IsDir(scratch / c.folder)) << c.folder;
    // Only the parent spelled exactly like case A's maker folder is removed. The lower-case
    // spelling and an unrelated parent stay, even though both are empty.
    EXPECT_EQ(IsDir(scratch / c.parent), !c.parentRemoved) << c.folder;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBriscaKey));  // the maker's key stays for it
  }
  // A maker folder with something else in it stays.
  SetUp();
  Installed(scratch / "E\\Corvane Software\\Tavix");
  MakeFile(scratch / "E\\Corvane Software\\other.txt");
  // After the product folder goes, the maker folder still holds other.txt, so it is kept along
  // with that file.
  Start().btUninstall.Click();
  EXPECT_TRUE(IsFile(scratch / "E\\Corvane Software\\other.txt"));
}

TEST_F(InstallerTest, AnsweringNoChangesNothing) {
  const std::string folder = scratch / "inst\\Tavix";
  Installed(folder);
  // The confirmation box gets IDNO, so no second box appears and nothing is removed.
  boxes.answers = {IDNO};
  app::TFrmAvvio& f = Start();
  f.btUninstall.Click();
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(IsFile(folder + "\\Tavix.exe"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"));
  EXPECT_FALSE(f.Closed());
}

TEST_F(InstallerTest, UserRemovesOnlyHisOwnShortcuts) {
  const std::string folder = scratch / "inst\\Tavix";
  Installed(folder);
  setuplib::CreateShortcut(folder + "\\Tavix.exe", setuplib::csidlDesktopDirectory, "Altro", false);
  // Without administrator rights only the shortcuts go. The folder, the record and the protocol
  // stay, and the final box reports a partial uninstall.
  machine.admin = false;
  app::TFrmAvvio& f = Start();
  f.btUninstall.Click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, app::texts::kUninstallPartial);
  EXPECT_EQ(boxes.shown[1].flags, 0x30u);
  EXPECT_TRUE(IsFile(folder + "\\Tavix.exe"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"), folder);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"));
  EXPECT_FALSE(IsDir(programs + "\\Tavix"));
  EXPECT_FALSE(IsFile(desktop + "\\Tavix.lnk"));
  EXPECT_TRUE(IsFile(desktop + "\\Altro.lnk"));  // no target given: other names stay
  // The desktop link that was expected to stay is removed by hand.
  DeleteFileA((desktop + "\\Altro.lnk").c_str());
  EXPECT_TRUE(f.Closed());
}

TEST_F(InstallerTest, RootOrEmptyRecordDeletesNoFolderButClearsTheRest) {
  for (const std::string& record : {std::string("C:\\"), std::string("   ")}) {
    SetUp();
    Installed(scratch / "inst\\Tavix");
    // The record is replaced by a drive root or by blanks, and neither may be taken as a folder to
    // delete.
    Record(record);
    // With no usable record there is no target to match, so this other-named shortcut stays, while
    // the standard desktop shortcut still goes.
    setuplib::CreateShortcut("C:\\Tavix.exe", setuplib::csidlDesktopDirectory, "Altro", false);
    Start().btUninstall.Click();
    // The system folder on the root drive survives a record that names the root.
    EXPECT_TRUE(IsDir("C:\\windows")) << record;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey)) << record;
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart")) << record;
    EXPECT_FALSE(IsFile(desktop + "\\Tavix.lnk")) << record;
    EXPECT_TRUE(IsFile(desktop + "\\Altro.lnk")) << record;  // empty target
    DeleteFileA((desktop + "\\Altro.lnk").c_str());
    // Even with nothing deleted from disk, the run reports success.
    EXPECT_EQ(boxes.shown.back().text, "Disinstallazione completata con successo.");
  }
}

// The program cannot be deleted (in use, or read-only): the run is marked
// failed and keeps the record, the protocol and the shortcuts for a retry.
TEST_F(InstallerTest, ProgramThatStaysMarksTheRunFailedAndKeepsTheRecord) {
  const std::string folder = scratch / "inst\\Tavix";
  Installed(folder);
  // The read-only attribute makes deleting the program file fail.
  SetFileAttributesA((folder + "\\Tavix.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  app::TFrmAvvio& f = Start();
  f.btUninstall.Click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Impossibile disinstallare Tavix.");
  EXPECT_EQ(boxes.shown[1].flags, 0x10u);
  // The data file was deletable and is gone, even though the run failed.
  EXPECT_FALSE(IsFile(folder + "\\Dati\\Tavix.ini"));  // what could go, went
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"), folder);
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"));
  EXPECT_TRUE(IsFile(programs + "\\Tavix\\Tavix.lnk"));
  // The form closes even after a failed run.
  EXPECT_TRUE(f.Closed());
  // Clearing read-only lets the fixture remove the scratch folder afterwards.
  SetFileAttributesA((folder + "\\Tavix.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
}
