/*
 * Checks what the main window sets up on construction: the setup folder, admin rights, a
 * shared-installation folder found on listed drives, the destination shown and which controls are
 * enabled. StartupModes runs one parameterised test over combinations of rights, shared marker and
 * installation record. The remaining tests cover how the marker is found, a setup folder at a
 * drive root, a registry read failure at start-up, detection of the sibling product, and what
 * EnableControls restores.
 */
#include "app/Texts.h"
#include "tests/app/InstallerFixture.h"

using namespace testing_support;

namespace {

// Sentinel for ModeCase::shown meaning the marker's folder on the scratch drive, whose path is
// known only at run time.
const char kShared[] = "<shared folder>";

// What a mode shows the person right after start-up.
struct ModeCase {
  const char* name;
  bool admin;
  bool sharedMarker;
  const char* record;  // nullptr: no record at all
  // expectations
  bool refused;
  const char* shown;  // nullptr: the proposed program-files folder
  // Whether browse, uninstall and the desktop icon box are enabled, and whether the box is
  // checked.
  bool browse, uninstall, iconEnabled, iconChecked;
};

class StartupModes : public InstallerTest, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

TEST_P(StartupModes, EachModeFixesDestinationAndControls) {
  const ModeCase& c = GetParam();
  machine.admin = c.admin;
  // Every mode lists the same scratch drive, so only the marker decides shared mode.
  machine.usbDrives = {UsbRoot("usb")};
  if (c.sharedMarker) Marker("usb");
  if (c.record) Record(c.record);
  app::TFrmAvvio& f = Start();

  EXPECT_EQ(f.Caption(), "Installa Tavix 1.33.0 FR");
  EXPECT_EQ(app::SetupDir, scratch / "dist\\");
  EXPECT_EQ(app::AdminRights, c.admin);
  // A refused start terminates the application with a single error box, and nothing else is
  // checked.
  EXPECT_EQ(rtl::Application().Terminated, c.refused);
  if (c.refused) {
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, app::texts::kRefusedUser);
    EXPECT_EQ(boxes.shown[0].flags, 0x10u);
    return;
  }
  EXPECT_TRUE(boxes.shown.empty());
  // The proposed destination is derived from the system's program-files folder, read from the
  // registry here too.
  std::string proposed =
      RegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                "ProgramFilesDir") +
      "\\Corvane Software\\Tavix";
  std::string shown = !c.shown ? proposed
                      : std::string(c.shown) == kShared
                          ? scratch / "usb\\Corvane Software\\Programmi\\Tavix"
                          : c.shown;
  EXPECT_EQ(f.edDestPath.Text(), shown);
  EXPECT_EQ(app::SharedFolder.empty(), !c.sharedMarker);
  // The edit is read-only in every mode, so the destination changes only through browse.
  EXPECT_TRUE(f.edDestPath.ReadOnly);
  EXPECT_EQ(f.btSfoglia.Enabled(), c.browse);
  EXPECT_EQ(f.btUninstall.Enabled(), c.uninstall);
  EXPECT_EQ(f.edAddIconDesktop.Enabled(), c.iconEnabled);
  EXPECT_EQ(f.edAddIconDesktop.Checked(), c.iconChecked);
  EXPECT_FALSE(f.lbedCurrOperation.Visible());
  EXPECT_TRUE(f.btEsci.Focused());
}

// A user with a record keeps it, while one without a record or with an empty one is refused;
// shared mode overrides any record for administrator and user alike and disables uninstall and the
// desktop icon.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartupModes,
    ::testing::Values(
        ModeCase{"AdminFresh", true, false, nullptr, false, nullptr, true, true, true, true},
        ModeCase{"AdminRecorded", true, false, "D:\\Apps\\Tavix", false, "D:\\Apps\\Tavix", true,
                 true, true, true},
        ModeCase{"AdminShared", true, true, "D:\\Apps\\Tavix", false, kShared, true, false, false,
                 false},
        ModeCase{"User", false, false, "D:\\Apps\\Tavix", false, "D:\\Apps\\Tavix", false, true,
                 true, true},
        ModeCase{"UserSharedWithoutRecord", false, true, nullptr, false, kShared, false, false,
                 false, false},
        ModeCase{"UserRefused", false, false, nullptr, true, nullptr, false, false, false, false},
        ModeCase{"UserWithEmptyRecordRefused", false, false, "", true, nullptr, false, false, false,
                 false}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST_F(InstallerTest, SharedMarkerMustBeAFileOnAListedDriveAndTheFirstDriveWins) {
  std::string u = UsbRoot("usb1"), v = UsbRoot("usb2");
  // A folder carrying the marker's name does not count: the marker must be a file.
  MakeDirs(scratch / "usb1\\Corvane Software\\Programmi\\Tavix.bat");  // a folder: no marker
  MakeDirs(scratch / "usb2\\Corvane Software\\Programmi");
  MakeFile(scratch / "usb2\\Corvane Software\\Programmi\\Tavix.bat");
  machine.usbDrives = {u};
  Start();
  EXPECT_EQ(app::SharedFolder, "");

  MakeDirs(scratch / "usb1\\Corvane Software\\Programmi");
  Wipe(scratch / "usb1\\Corvane Software\\Programmi\\Tavix.bat");
  MakeFile(scratch / "usb1\\Corvane Software\\Programmi\\Tavix.bat");
  // Drives are tried in the listed order and one that cannot be tested is skipped; the first drive
  // with a marker file wins over the second.
  machine.usbDrives = {"Q:\\", u, v};  // a drive that cannot be tested is passed over
  Start();
  EXPECT_EQ(app::SharedFolder, u + "Corvane Software\\Programmi\\Tavix");
  // Shared mode also makes the shared folder the installed path.
  EXPECT_EQ(app::InstalledPath, app::SharedFolder);
}

TEST_F(InstallerTest, ExecutableInADriveRootGivesOneBackslash) {
  machine.exeName = "U:\\SETUP.EXE";
  Start();
  // The setup folder keeps exactly one backslash when the executable sits in a drive root.
  EXPECT_EQ(app::SetupDir, "U:\\");
}

TEST_F(InstallerTest, RegistryFailureAtStartUpIsShownAndTheWindowOpens) {
  // A number where a string is expected makes the read fail; start-up shows the message in an
  // error box and still opens the window.
  SetRegDword(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath", 5);
  app::TFrmAvvio& f = Start();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Invalid data type for 'InstallPath'");
  EXPECT_EQ(boxes.shown[0].flags, 0x10u);
  EXPECT_FALSE(rtl::Application().Terminated);
  EXPECT_EQ(f.Caption(), "Installa Tavix 1.33.0 FR");
}

// Under HKCU the sibling counts as installed when its contract value exists in any type, or when
// its path is a string naming an existing folder after trimming; under HKLM only the path counts.
// The icon is unchecked for a sibling but stays enabled.
TEST_F(InstallerTest, SiblingProductUnchecksTheDesktopIcon) {
  std::string existing = scratch / "dist";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool sibling;
  } cases[] = {
      {"nothing", [] {}, false},
      {"HKCU contract, no path",
       [] { SetRegString(HKEY_CURRENT_USER, kBriscaKey, "ContrattoStampato", ""); }, true},
      {"HKCU contract of another type",
       [] { SetRegDword(HKEY_CURRENT_USER, kBriscaKey, "ContrattoStampato", 1); }, true},
      {"HKCU existing folder",
       [&] { SetRegString(HKEY_CURRENT_USER, kBriscaKey, "ExePath", "  " + existing + " "); },
       true},
      {"HKCU missing folder",
       [&] { SetRegString(HKEY_CURRENT_USER, kBriscaKey, "ExePath", existing + "\\nope"); }, false},
      {"HKCU path of another type",
       [] { SetRegDword(HKEY_CURRENT_USER, kBriscaKey, "ExePath", 1); }, false},
      {"HKLM contract only",
       [] { SetRegString(HKEY_LOCAL_MACHINE, kBriscaKey, "ContrattoStampato", "x"); }, false},
      {"HKLM existing folder",
       [&] { SetRegString(HKEY_LOCAL_MACHINE, kBriscaKey, "ExePath", existing); }, true},
  };
  for (const Case& c : cases) {
    // The loop does not rerun SetUp, so the sibling's keys are cleared by hand.
    DeleteTree(HKEY_CURRENT_USER, kBriscaKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kBriscaKey);
    c.arrange();
    EXPECT_EQ(app::IsBriscaInstalled(), c.sibling) << c.name;
    app::TFrmAvvio& f = Start();
    EXPECT_EQ(f.edAddIconDesktop.Checked(), !c.sibling) << c.name;
    EXPECT_TRUE(f.edAddIconDesktop.Enabled()) << c.name;
  }
}

TEST_F(InstallerTest, EnableControlsNeverUndoesWhatStartUpDisabledForGood) {
  struct Case {
    bool admin, shared;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  // The loop reuses one fixture, so each case rewrites the record and resets the drive list.
  for (const Case& c : cases) {
    machine.admin = c.admin;
    machine.usbDrives.clear();
    Record("D:\\Apps\\Tavix");
    if (c.shared) {
      machine.usbDrives = {UsbRoot("usb")};
      Marker("usb");
    }
    app::TFrmAvvio& f = Start();
    // Disabling covers every control but the status label; enabling again restores browse only for
    // administrators, and uninstall and the icon only outside shared mode, as start-up left them.
    f.EnableControls(false);
    for (rtl::TControl* ctl : f.Controls()) {
      if (ctl == &f.lbedCurrOperation) continue;
      EXPECT_FALSE(ctl->Enabled()) << ctl->Name;
    }
    f.EnableControls(true);
    EXPECT_TRUE(f.btInstall.Enabled());
    EXPECT_TRUE(f.btEsci.Enabled());
    EXPECT_TRUE(f.edDestPath.Enabled());
    EXPECT_TRUE(f.lbDestPath.Enabled());
    EXPECT_EQ(f.btSfoglia.Enabled(), c.admin);
    EXPECT_EQ(f.btUninstall.Enabled(), !c.shared);
    EXPECT_EQ(f.edAddIconDesktop.Enabled(), !c.shared);
  }
}
