/*
 * Forwards each TSetupMachine call to the running system; only RunExtraction opens a window, the
 * modal unzip one.
 */
#include "app/SystemMachine.h"

#include <windows.h>

#include "app/FormUnzip.h"

namespace app {

std::string TSystemMachine::ExeName() {
  return rtl::Application().ExeName();
}

bool TSystemMachine::IsAdministrator() {
  return setuplib::IsAdministrator();
}

void TSystemMachine::GetUsbDrives(setuplib::TArrayString& drives) {
  setuplib::GetUsbDrives(drives);
}

std::string TSystemMachine::TempFolder() {
  char buf[MAX_PATH] = {};
  // GetTempPathA returns 0 on failure and the needed size when buf is too small, so only 0 < n <
  // MAX_PATH is kept.
  DWORD n = GetTempPathA(sizeof(buf), buf);
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string();
}

bool TSystemMachine::SelectDirectory(const std::string& start, std::string& chosen) {
  return rtl::SelectDirectory(start, chosen);
}

bool TSystemMachine::RunExtraction(rtl::TForm& owner, const std::string& caption,
                                   const std::string& zipFileName, const std::string& destFolder) {
  return RunUnzipWindow(owner, caption, zipFileName, destFolder);
}

}  // namespace app
