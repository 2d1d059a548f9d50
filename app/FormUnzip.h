// The modal extraction window: one run of the engine over every entry of the
// archive, a progress bar while it works, a success flag for the caller.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Forms.h"
#include "zip/engine/ZipExtractor.h"

namespace app {

class TFrmUnzip : public rtl::TForm {
 public:
  TFrmUnzip();

  rtl::TControl ProgressBar1;
  zip::TZipExtractor myZipExtractor;

  std::string ZipFileName;  // set before showing
  std::string DestFolder;   // set before showing
  zip::TUZOverwriteMode FileOverwriteMode = zip::Always;
  bool Succeeded = false;  // read after the window has closed

  void FormCreate();
  // The run; started once per showing of the window.
  void FormActivate();
  void myZipExtractorTotalPercentDone(zip::TObject* sender, int32_t percent);

 private:
  bool FRunStarted = false;
};

// The caller's protocol: a window owned by owner, with caption, shown
// modally; returns its Succeeded.
bool RunUnzipWindow(rtl::TForm& owner, const std::string& caption, const std::string& zipFileName,
                    const std::string& destFolder);

}  // namespace app
