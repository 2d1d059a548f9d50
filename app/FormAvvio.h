// The main window: start-up and its modes, browse, install, uninstall, exit.
#pragma once

#include <cstdint>
#include <string>

#include "app/SetupMachine.h"
#include "rtl/Forms.h"

namespace app {

// Names the installer works with.
inline constexpr char kProduct[] = "Tavix";
inline constexpr char kProductKey[] = "Software\\Corvane Software\\Tavix";
inline constexpr char kMakerKey[] = "Software\\Corvane Software";
inline constexpr char kInstallPathValue[] = "InstallPath";
inline constexpr char kSubFolder[] = "Corvane Software\\Tavix";
inline constexpr char kSharedFolderBelowRoot[] = "Corvane Software\\Programmi\\";

// Installer state, fixed at start-up and kept for the whole run.
extern std::string SetupDir;       // folder of the executable, with a trailing backslash
extern std::string InstalledPath;  // existing installation, empty when none
extern std::string SharedFolder;   // shared installation on a USB drive; non-empty: shared mode
extern bool AdminRights;

class TFrmAvvio : public rtl::TForm {
 public:
  // Builds the window and runs start-up; a refused user leaves the
  // application terminated.
  explicit TFrmAvvio(TSetupMachine& machine);
  ~TFrmAvvio() override;

  rtl::TControl lbDestPath;
  rtl::TControl edDestPath;
  rtl::TControl btSfoglia;
  rtl::TControl edAddIconDesktop;
  rtl::TControl lbedCurrOperation;
  rtl::TControl btInstall;
  rtl::TControl btUninstall;
  rtl::TControl btEsci;

  void FormCreate();
  void btSfogliaClick();
  void btInstallClick();
  void btUninstallClick();
  void btEsciClick() { Close(); }
  void EnableControls(bool enable);

 private:
  TSetupMachine& FMachine;
};

// The sibling product Brisca is present for this user or machine.
bool IsBriscaInstalled();
// Removes the files of tempFolder\KZTmp001, KZTmp002, ... up to the first
// missing number (and each folder when it is empty afterwards).
void CleanTempFolders(const std::string& tempFolder);
// s without leading spaces, left-filled with ch up to width; never cut.
std::string PadLeft(const std::string& s, int32_t width, char ch);

}  // namespace app
