// What the installer asks of the machine and of the person using it, behind
// one seam: the real machine in Setup.exe, a scripted one in the tests.
#pragma once

#include <string>

#include "rtl/Forms.h"
#include "setuplib/SetupLib.h"

namespace app {

class TSetupMachine {
 public:
  virtual ~TSetupMachine() = default;
  // Full path of the running executable.
  virtual std::string ExeName() = 0;
  virtual bool IsAdministrator() = 0;
  virtual void GetUsbDrives(setuplib::TArrayString& drives) = 0;
  // The user's temporary folder; empty when the system gives none.
  virtual std::string TempFolder() = 0;
  // The folder dialog on start; false when the person cancels.
  virtual bool SelectDirectory(const std::string& start, std::string& chosen) = 0;
  // Shows the extraction window modally over owner with the given caption and
  // extracts every entry of zipFileName into destFolder; true on success.
  virtual bool RunExtraction(rtl::TForm& owner, const std::string& caption,
                             const std::string& zipFileName, const std::string& destFolder) = 0;
};

}  // namespace app
