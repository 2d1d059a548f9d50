/*
 * Drives the install button end to end against the real registry, files and shell links, with
 * message boxes and extraction scripted by the fixture. The tests cover confirmation, removal of a
 * recorded earlier installation, the record and URL protocol, the shortcuts made for each mode,
 * how each failure is reported, and the cleanup of numbered temporary folders. A stopped run must
 * hand the controls back with the window still open.
 */
#include "app/Texts.h"
#include "rtl/SysUtils.h"
#include "setuplib/SetupLib.h"
#include "tests/app/InstallerFixture.h"

using namespace testing_support;

namespace {
const char kCommandKey[] = "tavixstart\\shell\\open\\command";

// What every run that stops without closing must leave behind; browse is required only for
// administrators, since for others it stays disabled.
void ExpectControlsBackAndStatusHidden(app::TFrmAvvio& f) {
  EXPECT_TRUE(f.btInstall.Enabled());
  EXPECT_TRUE(f.btEsci.Enabled());
  EXPECT_TRUE(f.btSfoglia.Enabled() || !app::AdminRights);
  EXPECT_FALSE(f.lbedCurrOperation.Visible());
  EXPECT_FALSE(f.Closed());
}
}  // namespace

TEST_F(InstallerTest, AdministratorInstallsRecordsRegistersAndMakesShortcuts) {
  const std::string dest = scratch / "Prog Files\\Corvane Software\\Tavix";
  app::TFrmAvvio& f = Start();
  // Surrounding spaces and the trailing backslash are removed before the path is confirmed and
  // recorded.
  f.edDestPath.SetText("  " + dest + "\\ ");
  f.btInstall.Click();

  // Exactly two boxes, the confirmation and the success notice; their flags are compared as raw
  // numbers.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Confermare installazione nella cartella \"" + dest + "\"?");
  EXPECT_EQ(boxes.shown[0].flags, 0x134u);
  EXPECT_EQ(boxes.shown[1].text, "Installazione completata con successo.");
  EXPECT_EQ(boxes.shown[1].flags, 0x40u);

  ASSERT_EQ(machine.extractions.size(), 1u);
  EXPECT_EQ(machine.extractions[0].caption, "Installazione file in corso...");
  // The archive is looked for in the setup folder, the folder of the installer executable.
  EXPECT_EQ(machine.extractions[0].zip, scratch / "dist\\Tavix.zip");
  EXPECT_EQ(machine.extractions[0].dest, dest);

  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"), dest);
  EXPECT_EQ(app::InstalledPath, dest);
  // Both the program and the link argument are quoted in the protocol command.
  EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, kCommandKey, ""), "\"" + dest + "\\Tavix.exe\" \"%1\"");
  EXPECT_EQ(setuplib::GetShortcutTarget(programs + "\\Tavix\\Tavix.lnk"), dest + "\\Tavix.exe");
  EXPECT_EQ(setuplib::GetShortcutTarget(desktop + "\\Tavix.lnk"), dest + "\\Tavix.exe");
  EXPECT_TRUE(f.Closed());
}

TEST_F(InstallerTest, ReinstallRemovesThePreviousFolderAndRefreshesTheStartMenu) {
  const std::string old = scratch / "old\\Tavix", dest = scratch / "new\\Tavix";
  MakeDirs(old + "\\sub");
  MakeFile(old + "\\sub\\data.txt");
  // The recorded earlier installation has a subfolder, so it must be removed as a whole tree.
  Record(old);
  MakeDirs(programs + "\\Tavix");
  MakeFile(programs + "\\Tavix\\Leftover.txt");
  app::TFrmAvvio& f = Start();
  // With the desktop box unchecked no desktop link appears, while the program-menu folder is
  // rebuilt from nothing and the leftover file goes.
  f.edAddIconDesktop.SetChecked(false);
  f.edDestPath.SetText(dest);
  f.btInstall.Click();
  EXPECT_FALSE(IsDir(old));
  EXPECT_FALSE(IsFile(programs + "\\Tavix\\Leftover.txt"));
  EXPECT_TRUE(IsFile(programs + "\\Tavix\\Tavix.lnk"));
  EXPECT_FALSE(IsFile(desktop + "\\Tavix.lnk"));
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"), dest);
}

TEST_F(InstallerTest, StoppedBeforeAnythingChanges) {
  // A destination that is blank once spaces and the trailing backslash are removed stops with one
  // box; declining the confirmation stops after it. Neither extracts or records anything.
  struct Case {
    const char* name;
    const char* edit;
    int32_t answer;
    std::vector<std::string> texts;
  } cases[] = {
      {"empty destination", "  \\ ", IDYES, {"Specificare una cartella di destinazione."}},
      {"answered no",
       "C:\\Somewhere",
       IDNO,
       {"Confermare installazione nella cartella \"C:\\Somewhere\"?"}},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    // The one answer the confirmation box will give in this case.
    boxes.answers = {c.answer};
    app::TFrmAvvio& f = Start();
    f.edDestPath.SetText(c.edit);
    f.btInstall.Click();
    ASSERT_EQ(boxes.shown.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(boxes.shown[i].text, c.texts[i]);
    EXPECT_TRUE(machine.extractions.empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    ExpectControlsBackAndStatusHidden(f);
  }
}

TEST_F(InstallerTest, EmptyDestinationMovesTheFocusToTheEdit) {
  app::TFrmAvvio& f = Start();
  f.edDestPath.SetText("");
  f.btInstall.Click();
  EXPECT_TRUE(f.edDestPath.Focused());
}

// The loop reuses one fixture, so each case reruns SetUp before arranging its failure; the error
// is the second box, after the confirmation.
TEST_F(InstallerTest, FailuresStopTheRunWithTheirBoxAndGiveTheControlsBack) {
  const std::string dest = scratch / "dest\\Tavix";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* text;
    bool extracted;
  } cases[] = {
      {"archive missing", [&] { DeleteFileA((scratch / "dist\\Tavix.zip").c_str()); },
       "Impossibile trovare il file \"Tavix.zip\".", false},
      {"previous installation not removed",
       [&] {
         MakeDirs(scratch / "prev\\Tavix");
         // A read-only file makes removal of the earlier folder fail; it is made normal again at
         // the end of each case so that the folder can be deleted.
         MakeFile(scratch / "prev\\Tavix\\Tavix.exe", "MZ", FILE_ATTRIBUTE_READONLY);
         Record(scratch / "prev\\Tavix");
       },
       "Errore durante rimozione installazione precedente: chiudere tutte le applicazioni e "
       "riprovare.\r\nSe il problema persiste provare a riavviare il computer.",
       false},
      {"extraction failed", [&] { machine.extract = [](const std::string&) { return false; }; },
       "Errore durante la decompressione del file \"Tavix.zip\".", true},
  };
  for (const Case& c : cases) {
    SetUp();
    // A previous case may have replaced the extraction, so the default is put back.
    machine.extract = TScriptedMachine().extract;
    c.arrange();
    app::TFrmAvvio& f = Start();
    boxes.shown.clear();
    machine.extractions.clear();
    f.edDestPath.SetText(dest);
    f.btInstall.Click();
    ASSERT_EQ(boxes.shown.size(), 2u) << c.name;
    EXPECT_EQ(boxes.shown[1].text, c.text) << c.name;
    EXPECT_EQ(boxes.shown[1].flags, 0x10u) << c.name;
    EXPECT_EQ(machine.extractions.size(), c.extracted ? 1u : 0u) << c.name;
    // The case with an earlier installation records one on purpose, so absence of the record is
    // checked only where extraction ran and failed.
    if (c.extracted) {
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey)) << c.name;
    }
    // No failure path leaves the protocol registered.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "tavixstart")) << c.name;
    ExpectControlsBackAndStatusHidden(f);
    SetFileAttributesA((scratch / "prev\\Tavix\\Tavix.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(InstallerTest, UnexpectedFailureGoesToTheDefaultHandlerAndTheWindowStaysOpen) {
  // An exception the install step does not handle itself reaches the default handler, whose box
  // shows only its message.
  machine.extract = [](const std::string&) -> bool { throw rtl::EOleSysError("COM gone"); };
  app::TFrmAvvio& f = Start();
  f.edDestPath.SetText(scratch / "dest");
  f.btInstall.Click();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "COM gone");
  ExpectControlsBackAndStatusHidden(f);
}

// The previous folder survives as an empty folder (held open by a process):
// fine only when it is the destination itself, spelled the same way.
TEST_F(InstallerTest, EmptyFolderLeftInUseIsAcceptedOnlyForTheSameDestination) {
  // The handle is opened without delete sharing, so the folder itself cannot be removed while its
  // file can; only a destination spelled exactly as recorded, case included, accepts the empty
  // folder left behind.
  struct Case {
    const char* destSpelling;
    bool accepted;
  } cases[] = {{"busy\\Tavix", true}, {"busy\\TAVIX", false}, {"other\\Tavix", false}};
  for (const Case& c : cases) {
    SetUp();
    const std::string prev = scratch / "busy\\Tavix";
    MakeDirs(prev);
    MakeFile(prev + "\\Tavix.exe");
    Record(prev);
    HANDLE hold = CreateFileA(prev.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    app::TFrmAvvio& f = Start();
    boxes.shown.clear();
    machine.extractions.clear();
    f.edDestPath.SetText(scratch / c.destSpelling);
    f.btInstall.Click();
    // Closed before the checks so the next case's SetUp can wipe the folder.
    CloseHandle(hold);
    if (!IsDir(prev) && c.accepted) GTEST_SKIP() << "this system removes folders held open";
    EXPECT_EQ(machine.extractions.size(), c.accepted ? 1u : 0u) << c.destSpelling;
    EXPECT_EQ(f.Closed(), c.accepted) << c.destSpelling;
  }
}

// A record of three characters or fewer is a drive root: never removed, so
// it cannot stop the run either.
TEST_F(InstallerTest, DriveRootRecordIsPassedOver) {
  // The padded record shows that it is trimmed before its length is judged.
  for (const char* record : {"C:\\", "  C:\\  "}) {
    SetUp();
    Record(record);
    app::TFrmAvvio& f = Start();
    f.edDestPath.SetText(scratch / "dest");
    f.btInstall.Click();
    // An existing folder under the root serves as a witness that nothing was removed.
    EXPECT_TRUE(IsDir("C:\\windows")) << record;
    EXPECT_EQ(boxes.shown.back().text, "Installazione completata con successo.") << record;
  }
}

TEST_F(InstallerTest, NumberedTemporaryFoldersAreCleanedUpToTheFirstGap) {
  // 001 and 002 are consecutive and 003 is missing, since "KZTmp003x" is not that name, so the
  // cleanup stops before 004.
  for (const char* n : {"KZTmp001", "KZTmp002", "KZTmp004"}) {
    MakeDirs(scratch / (std::string("temp\\") + n + "\\sub"));
    MakeFile(scratch / (std::string("temp\\") + n + "\\file.tmp"));
  }
  MakeDirs(scratch / "temp\\KZTmp003x");
  app::CleanTempFolders(machine.tempFolder);
  EXPECT_FALSE(IsFile(scratch / "temp\\KZTmp001\\file.tmp"));
  // Only files are deleted, and a folder still holding a subfolder stays; once that subfolder is
  // wiped, the next run removes the now empty folder.
  EXPECT_TRUE(IsDir(scratch / "temp\\KZTmp001\\sub"));  // no recursion
  EXPECT_FALSE(IsFile(scratch / "temp\\KZTmp002\\file.tmp"));
  EXPECT_TRUE(IsFile(scratch / "temp\\KZTmp004\\file.tmp"));

  Wipe(scratch / "temp\\KZTmp001\\sub");
  app::CleanTempFolders(scratch / "temp");  // without a trailing backslash too
  EXPECT_FALSE(IsDir(scratch / "temp\\KZTmp001"));
  EXPECT_NO_THROW(app::CleanTempFolders(""));
}

TEST_F(InstallerTest, InstallCommandCleansTemporaryFoldersFirst) {
  MakeDirs(scratch / "temp\\KZTmp001");
  MakeFile(scratch / "temp\\KZTmp001\\a");
  app::TFrmAvvio& f = Start();
  // The first click is declined, with the proposed destination still in the edit.
  boxes.answers = {IDNO};
  f.btInstall.Click();
  EXPECT_TRUE(IsFile(scratch / "temp\\KZTmp001\\a"));  // not confirmed: nothing done
  f.edDestPath.SetText(scratch / "dest");
  f.btInstall.Click();
  EXPECT_FALSE(IsDir(scratch / "temp\\KZTmp001"));
}

// A user installs nothing: no extraction, no record change, no protocol, only shortcuts to the
// recorded path, and none at all in shared mode. An administrator in shared mode installs to the
// shared folder and records it, but makes no shortcuts.
TEST_F(InstallerTest, WhoGetsWhichShortcutsInEachMode) {
  struct Case {
    const char* name;
    bool admin, shared, desktopChecked;
    bool registry, startMenu, desktopLink;
  } cases[] = {
      {"user", false, false, true, false, true, true},
      {"user without desktop icon", false, false, false, false, true, false},
      {"user shared", false, true, false, false, false, false},
      {"admin shared", true, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string recorded = scratch / "inst\\Tavix";
    Record(recorded);
    machine.admin = c.admin;
    machine.usbDrives.clear();
    if (c.shared) {
      machine.usbDrives = {UsbRoot("usb")};
      Marker("usb");
    }
    app::TFrmAvvio& f = Start();
    if (!c.shared) f.edAddIconDesktop.SetChecked(c.desktopChecked);
    boxes.shown.clear();
    f.btInstall.Click();
    // In shared mode the destination is the marker's folder on the listed drive; otherwise it is
    // the recorded path.
    std::string dest = c.shared ? scratch / "usb\\Corvane Software\\Programmi\\Tavix" : recorded;
    ASSERT_FALSE(boxes.shown.empty()) << c.name;
    EXPECT_EQ(boxes.shown.back().text, "Installazione completata con successo.") << c.name;
    EXPECT_EQ(machine.extractions.empty(), !c.admin) << c.name;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath"),
              c.registry ? dest : recorded)
        << c.name;
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, "tavixstart"), c.registry) << c.name;
    EXPECT_EQ(IsFile(programs + "\\Tavix\\Tavix.lnk"), c.startMenu) << c.name;
    EXPECT_EQ(IsFile(desktop + "\\Tavix.lnk"), c.desktopLink) << c.name;
    if (c.startMenu) {
      EXPECT_EQ(setuplib::GetShortcutTarget(programs + "\\Tavix\\Tavix.lnk"), dest + "\\Tavix.exe");
    }
    EXPECT_TRUE(f.Closed()) << c.name;
    // SetUp does not reset the machine's list of extractions, so it is emptied here.
    machine.extractions.clear();
  }
}
