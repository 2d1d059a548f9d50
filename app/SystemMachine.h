// The installer's seam on the real machine.
#pragma once

#include "app/SetupMachine.h"

namespace app {

// Holds no state; WinMain creates the one instance that TFrmAvvio keeps a reference to for its
// whole life.
class TSystemMachine : public TSetupMachine {
 public:
  std::string ExeName() override;
  bool IsAdministrator() override;
  void GetUsbDrives(setuplib::TArrayString& drives) override;
  std::string TempFolder() override;
  bool SelectDirectory(const std::string& start, std::string& chosen) override;
  bool RunExtraction(rtl::TForm& owner, const std::string& caption, const std::string& zipFileName,
                     const std::string& destFolder) override;
};

}  // namespace app
