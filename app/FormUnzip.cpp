#include "app/FormUnzip.h"

#include "app/Texts.h"
#include "rtl/FileSystem.h"
#include "setuplib/SetupLib.h"

namespace app {

TFrmUnzip::TFrmUnzip()
    : rtl::TForm(texts::kUnzipCaptionDesign, 342, 93, rtl::fbDialog),
      ProgressBar1(*this, rtl::ckProgressBar, "ProgressBar1", 45, 40, 253, 21) {
  ProgressBar1.SetVisible(false);
  WaitCursor = true;
  myZipExtractor.SetThisReleaseLevel("Release");
  myZipExtractor.OnTotalPercentDone = [this](zip::TObject* sender, int32_t percent) {
    myZipExtractorTotalPercentDone(sender, percent);
  };
  // The engine's own questions and errors become boxes owned by this window
  // (same text, caption and buttons) instead of boxes without an owner that
  // could open behind it.
  myZipExtractor.OnHandleMessage = [](zip::TObject*, int32_t, const std::string& text,
                                      const std::string& caption, uint32_t flags, int32_t& result) {
    result = rtl::Application().ShowMessageBox(text, caption, flags);
  };
  OnShow = [this] { FRunStarted = false; };
  OnActivate = [this] { FormActivate(); };
  FormCreate();
}

void TFrmUnzip::FormCreate() {
  FileOverwriteMode = zip::Always;
  ScaleBy(96, ScreenPixelsPerInch());  // the window keeps its 96-dpi pixel size
}

void TFrmUnzip::myZipExtractorTotalPercentDone(zip::TObject*, int32_t percent) {
  ProgressBar1.SetPosition(percent);
}

void TFrmUnzip::FormActivate() {
  // Boxes shown during the run activate the window again: one run per showing.
  if (FRunStarted) return;
  FRunStarted = true;

  Succeeded = true;
  ProgressBar1.SetPosition(0);
  ProgressBar1.SetVisible(true);

  if (!rtl::FileExists(ZipFileName)) {
    setuplib::MsgBox(texts::kCannotOpenBefore + ZipFileName + texts::kQuotedEnd, "",
                     setuplib::mbIconError);
    Succeeded = false;
    PostClose();
    return;
  }
  myZipExtractor.SetZipName(ZipFileName);
  try {
    myZipExtractor.ReadDirectory();
  } catch (const std::exception& e) {
    setuplib::MsgBox(e.what(), "", setuplib::mbIconError);
    Succeeded = false;
    PostClose();
    return;
  }

  myZipExtractor.DoAll = true;
  myZipExtractor.SetDestDir(DestFolder);
  if (!rtl::DirectoryExists(DestFolder)) rtl::ForceDirectories(DestFolder);
  if (!rtl::DirectoryExists(DestFolder)) {
    setuplib::MsgBox(texts::kCannotCreateBefore + DestFolder + texts::kQuotedEnd, "",
                     setuplib::mbIconError);
    Succeeded = false;
  }

  if (Succeeded) {
    Succeeded = false;
    myZipExtractor.SetRootDir("");
    myZipExtractor.OverwriteMode = FileOverwriteMode;
    myZipExtractor.RecreateDirs = true;
    myZipExtractor.RetainAttributes = true;
    try {
      int32_t extracted = myZipExtractor.Extract();
      Succeeded = FileOverwriteMode != zip::Always ||
                  (extracted > 0 && extracted == myZipExtractor.EntryCount());
    } catch (const std::exception&) {
      // Shown nowhere here: the install command reports the failed extraction.
    }
  }
  PostClose();
}

bool RunUnzipWindow(rtl::TForm& owner, const std::string& caption, const std::string& zipFileName,
                    const std::string& destFolder) {
  TFrmUnzip window;
  window.SetCaption(caption);
  window.ZipFileName = zipFileName;
  window.DestFolder = destFolder;
  window.ShowModal(&owner);
  return window.Succeeded;
}

}  // namespace app
