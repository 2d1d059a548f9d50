// A scripted machine and a clean slate for driving the main window headless
// against the real registry, files and shell links.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FormAvvio.h"
#include "tests/setuplib/RegistryFixture.h"
#include "tests/setuplib/Scratch.h"

namespace testing_support {

struct TScriptedMachine : app::TSetupMachine {
  std::string exeName;
  bool admin = true;
  setuplib::TArrayString usbDrives;
  std::string tempFolder;
  // Folder dialog: the start folders it was opened on, and its answer.
  std::vector<std::string> dialogStarts;
  bool dialogConfirms = true;
  std::string dialogChoice;
  struct Extraction {
    std::string caption, zip, dest;
  };
  std::vector<Extraction> extractions;
  // Default extraction: the product's program file in the destination.
  std::function<bool(const std::string& dest)> extract = [](const std::string& dest) {
    MakeDirs(dest);
    MakeFile(dest + "\\Tavix.exe", "MZ");
    return true;
  };

  std::string ExeName() override { return exeName; }
  bool IsAdministrator() override { return admin; }
  void GetUsbDrives(setuplib::TArrayString& drives) override { drives = usbDrives; }
  std::string TempFolder() override { return tempFolder; }
  bool SelectDirectory(const std::string& start, std::string& chosen) override {
    dialogStarts.push_back(start);
    if (dialogConfirms) chosen = dialogChoice;
    return dialogConfirms;
  }
  bool RunExtraction(rtl::TForm&, const std::string& caption, const std::string& zip,
                     const std::string& dest) override {
    extractions.push_back({caption, zip, dest});
    return extract(dest);
  }
};

inline std::string SpecialFolder(int csidl) {
  char p[MAX_PATH + 1] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, p);
  return p;
}

inline const char kProductKey[] = "Software\\Corvane Software\\Tavix";
inline const char kMakerKey[] = "Software\\Corvane Software";
inline const char kBriscaKey[] = "Software\\Corvane Software\\Brisca";

// Each test starts with no installation record, no sibling product, no
// protocol, no shortcuts of the product, and a folder of its own holding the
// installer and its archive.
class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() : scratch("installer") {}
  void SetUp() override {
    CleanMachine();
    MakeDirs(scratch / "dist");
    MakeFile(scratch / "dist\\Tavix.zip", "PK");
    MakeDirs(scratch / "temp");
    machine.exeName = scratch / "dist\\Setup.exe";
    machine.tempFolder = scratch / "temp\\";
    rtl::Application().Terminated = false;
    programs = SpecialFolder(CSIDL_PROGRAMS);
    desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    MakeDirs(desktop);
  }
  void TearDown() override {
    form.reset();
    CleanMachine();
    rtl::Application().Terminated = false;
  }
  static void CleanMachine() {
    DeleteTree(HKEY_LOCAL_MACHINE, kProductKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kBriscaKey);
    DeleteTree(HKEY_CURRENT_USER, kBriscaKey);
    DeleteTree(HKEY_LOCAL_MACHINE, kMakerKey);
    DeleteTree(HKEY_CLASSES_ROOT, "tavixstart");
    Wipe(SpecialFolder(CSIDL_PROGRAMS) + "\\Tavix");
    DeleteFileA((SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Tavix.lnk").c_str());
  }
  // A scratch folder standing for the root of a USB drive: start-up only
  // appends the marker's path to each root it is given.
  std::string UsbRoot(const std::string& rel) {
    MakeDirs(scratch / rel);
    return scratch / rel + "\\";
  }
  // Puts the shared-installation marker on a root made by UsbRoot.
  void Marker(const std::string& rel) {
    MakeDirs(scratch / (rel + "\\Corvane Software\\Programmi"));
    MakeFile(scratch / (rel + "\\Corvane Software\\Programmi\\Tavix.bat"));
  }
  app::TFrmAvvio& Start() {
    form.reset();  // its end empties the installer state the new one sets
    form = std::make_unique<app::TFrmAvvio>(machine);
    return *form;
  }
  void Record(const std::string& installPath) {
    SetRegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallPath", installPath);
  }

  ScratchDir scratch;
  TScriptedMachine machine;
  ScriptedBoxes boxes;
  std::unique_ptr<app::TFrmAvvio> form;
  std::string programs, desktop;
};

}  // namespace testing_support
