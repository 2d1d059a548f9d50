// The component: life cycle, properties and the engine's user interface.
#include "zip/engine/ZipExtractor.h"

#include "rtl/FileSystem.h"
#include "zip/engine/EngineUi.h"
#include "zip/engine/ExtractorSupport.h"

namespace zip {

using detail::SameTextAscii;

namespace {

// The name cut before the first '.' of its file-name part.
std::string BaseNameOf(const std::string& name) {
  // The search for the dot starts after the last backslash or colon, so only the file-name part is
  // cut: "C:\a.b\x.zip" gives "C:\a.b\x", and a name without a dot comes back whole.
  size_t start = name.find_last_of("\\:");
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = name.find('.', start);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

TZipExtractor::TZipExtractor() {
  WorkingEntry.OEMConvert = OEMConvert;
}

TZipExtractor::~TZipExtractor() {
  KeepZipOpen = false;
  ResetArchive();
}

// The version fields are set back to fixed values, whatever the stored form held. OEMConvert is
// copied into WorkingEntry again because loading may have changed it since construction.
void TZipExtractor::Loaded() {
  FThisVersion = 451;
  FThisBuild = 1;
  FThisReleaseLevel = "Release";
  WorkingEntry.OEMConvert = OEMConvert;
}

// From another TZipExtractor, this copies settings and most event handlers, but not Password,
// OnDecrypt or OnHandleMessage. Any other source goes to the base Assign.
void TZipExtractor::Assign(const rtl::TPersistent& source) {
  auto* src = dynamic_cast<const TZipExtractor*>(&source);
  if (!src) {
    rtl::TPersistent::Assign(source);
    return;
  }
  // The fields are copied directly rather than through the setters. This avoids the "?" dialogs,
  // and it keeps RelativePathList from being rebuilt out of RootDir, since that list is copied a
  // few lines below.
  FZipName = src->FZipName;
  FDestDir = src->FDestDir;
  FRootDir = src->FRootDir;
  SortMode = src->SortMode;
  RecreateDirs = src->RecreateDirs;
  OverwriteMode = src->OverwriteMode;
  FFilesList.Assign(src->FFilesList);
  FRelativePathList.Assign(src->FRelativePathList);
  DoAll = src->DoAll;
  IncompleteZipMode = src->IncompleteZipMode;
  KeepZipOpen = src->KeepZipOpen;
  DoProcessMessages = src->DoProcessMessages;
  RetainAttributes = src->RetainAttributes;
  ReplaceReadOnly = src->ReplaceReadOnly;
  OnStartUnZipInfo = src->OnStartUnZipInfo;
  OnFilePercentDone = src->OnFilePercentDone;
  OnTotalPercentDone = src->OnTotalPercentDone;
  OnStartUnZip = src->OnStartUnZip;
  OnEndUnZip = src->OnEndUnZip;
  OnPromptForOverwrite = src->OnPromptForOverwrite;
  OnSkippingFile = src->OnSkippingFile;
  OnBadPassword = src->OnBadPassword;
  OnBadCRC = src->OnBadCRC;
  OnInCompleteZip = src->OnInCompleteZip;
  OnGetNextDisk = src->OnGetNextDisk;
  OnUnZipComplete = src->OnUnZipComplete;
  OnGetNextBuffer = src->OnGetNextBuffer;
  OnFileNameForSplitPart = src->OnFileNameForSplitPart;
}

void TZipExtractor::SetDestDir(const std::string& value) {
  std::string dir = value;
  // "?" opens a folder dialog that starts at the current DestDir if it exists, or else at the
  // current folder. Cancelling throws EUserCanceled.
  if (value == "?") {
    std::string start = rtl::DirectoryExists(FDestDir) ? FDestDir : rtl::GetCurrentDir();
    if (!SelectFolderDialog(start, dir)) throw EUserCanceled(LoadZipStr(IDS_CANCELDESTDIR));
  }
  // A trailing backslash is dropped: "C:\out\" is stored as "C:\out".
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  FDestDir = dir;
}

void TZipExtractor::SetRootDir(const std::string& value) {
  // A backslash is added unless the value is empty ("data" becomes "data\"). RelativePathList is
  // then replaced by this one prefix, which is empty when RootDir is empty.
  FRootDir = value.empty() || value.back() == '\\' ? value : value + '\\';
  FRelativePathList.Clear();
  FRelativePathList.Add(FRootDir);
}

void TZipExtractor::SetZipName(const std::string& value) {
  // A name equal to the current one, ignoring ASCII case, keeps the directory already read.
  if (SameTextAscii(value, FZipName)) return;
  std::string name = value;
  if (!value.empty() && value.back() == '?') {
    std::string folder = rtl::ExtractFilePath(value);
    std::string start = !folder.empty() && rtl::DirectoryExists(folder)
                            ? rtl::IncludeTrailingPathDelimiter(folder)
                            : std::string("C:\\");
    if (!OpenArchiveDialog(LoadZipStr(IDS_OPENZIP), LoadZipStr(IDS_ZIPFILESFILTER), start, name))
      throw EUserCanceled(LoadZipStr(IDS_CANCELZIPNAME));
  }
  FZipName = name;
  ArchiveBaseName = BaseNameOf(name);
  // A new name drops the entries, the directory timestamp and the end record, and closes the
  // stream, so the next read starts from nothing.
  FreeEntries();
  DirectoryTimestamp = 0;
  EndRecord.Clear();
  ArchiveStream.reset();
  RebuildingDirectory = false;
}

int32_t TZipExtractor::ShowEngineMessage(int32_t messageId, const std::string& text,
                                         const std::string& caption, uint32_t flags) {
  // A handler's Return value becomes the answer; without a handler, the system message box
  // answers.
  if (OnHandleMessage) {
    int32_t result = 0;
    OnHandleMessage(this, messageId, text, caption, flags, result);
    return result;
  }
  return SystemMessageBox(text, caption, flags);
}

void TZipExtractor::PumpMessages() {
  DrainMessageQueue();
}

}  // namespace zip
