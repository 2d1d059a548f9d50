/*
 * Runs the installer's main window. The constructor builds the controls and calls FormCreate,
 * which fixes SetupDir, InstalledPath, SharedFolder and AdminRights for every later handler and
 * picks the mode: a kProduct.bat under a USB drive's shared folder selects shared mode, which
 * reuses that folder and blocks uninstall. Install clears old temp folders; for administrators it
 * also removes the previous installation, extracts the archive through FMachine, records the path
 * under HKEY_LOCAL_MACHINE and registers the protocol, and shortcuts follow. Uninstall undoes this
 * work, or for other users only removes shortcuts. The destructor resets the globals.
 */
#include "app/FormAvvio.h"

#include <windows.h>

#include "app/Texts.h"
#include "rtl/FileSystem.h"
#include "rtl/Registry.h"
#include "setuplib/SetupLib.h"

namespace app {

std::string SetupDir;
std::string InstalledPath;
std::string SharedFolder;
bool AdminRights = false;

namespace {

using setuplib::MsgBox;
using setuplib::Trim;

// COLORREF holds 0x00BBGGRR, so 0x80 in the low byte is half-intensity red with no green or blue.
constexpr uint32_t kMaroon = 0x000080;  // COLORREF

// Folds only A to Z, so accented bytes must match exactly; strings of different length fail before
// any byte is compared, e.g. "abc" and "ABC" match, "abc" and "abcd" do not.
bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ProgramFile(const std::string& folder) {
  return rtl::IncludeTrailingPathDelimiter(folder) + kProduct + ".exe";
}

// The trimmed "ExePath" names an existing folder.
bool ExePathExists(rtl::TRegistry& reg) {
  std::string path = Trim(reg.ReadString("ExePath"));
  return !path.empty() && rtl::DirectoryExists(path);
}

// The screen's hourglass for the life of the object.
class TWaitCursor {
 public:
  TWaitCursor() { rtl::Application().SetWaitCursor(true); }
  ~TWaitCursor() { rtl::Application().SetWaitCursor(false); }
};

}  // namespace

// Looks first under the root a new TRegistry starts with, where either value counts, then under
// HKEY_LOCAL_MACHINE, where only ExePath counts; any exception reads as false.
bool IsBriscaInstalled() {
  const char key[] = "Software\\Corvane Software\\Brisca";
  try {
    rtl::TRegistry reg(KEY_READ);
    bool result = false;
    if (reg.OpenKeyReadOnly(key))
      result = reg.ValueExists("ContrattoStampato") || ExePathExists(reg);
    reg.CloseKey();
    if (!result) {
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      if (reg.OpenKeyReadOnly(key)) result = ExePathExists(reg);
    }
    return result;
  } catch (const std::exception&) {
    return false;  // whatever went wrong reads as "not installed"
  }
}

// find_first_not_of gives npos for an empty or all-blank string and std::min clamps that to size,
// so substr returns empty instead of throwing; e.g. " 7" with width 3 and '0' gives "007", and
// "1234" stays "1234".
std::string PadLeft(const std::string& s, int32_t width, char ch) {
  std::string rest = s.substr(std::min(s.find_first_not_of(' '), s.size()));
  if (static_cast<int32_t>(rest.size()) < width)
    rest.insert(0, static_cast<size_t>(width) - rest.size(), ch);
  return rest;
}

void CleanTempFolders(const std::string& tempFolder) {
  if (tempFolder.empty()) return;
  std::string temp = rtl::IncludeTrailingPathDelimiter(tempFolder);
  // The first missing number ends the loop, so folders after a gap are left alone; n = 12 gives
  // KZTmp012 and n = 1000 gives KZTmp1000, since PadLeft never cuts.
  for (int n = 1;; ++n) {
    std::string folder = temp + "KZTmp" + PadLeft(std::to_string(n), 3, '0');
    if (!rtl::DirectoryExists(folder)) return;
    setuplib::DeleteFolderTree(folder, false);
  }
}

TFrmAvvio::TFrmAvvio(TSetupMachine& machine)
    : rtl::TForm(texts::kMainCaptionDesign, 476, 282, rtl::fbSingle),
      lbDestPath(*this, rtl::ckLabel, "lbDestPath", 40, 48, 108, 13, texts::kDestLabel),
      edDestPath(*this, rtl::ckEdit, "edDestPath", 36, 64, 401, 21),
      btSfoglia(*this, rtl::ckButton, "btSfoglia", 344, 33, 93, 25, texts::kBrowse),
      edAddIconDesktop(*this, rtl::ckCheckBox, "edAddIconDesktop", 36, 108, 153, 17,
                       texts::kDesktopIcon),
      lbedCurrOperation(*this, rtl::ckEdit, "lbedCurrOperation", 36, 163, 401, 21),
      btInstall(*this, rtl::ckButton, "btInstall", 36, 204, 100, 51, texts::kInstall),
      btUninstall(*this, rtl::ckButton, "btUninstall", 154, 204, 100, 51, texts::kUninstall),
      btEsci(*this, rtl::ckButton, "btEsci", 337, 204, 100, 51, texts::kExit),
      FMachine(machine) {
  edDestPath.ReadOnly = true;
  // Checked by default; start-up unchecks it when the sibling product is found, and shared mode
  // also disables it.
  edAddIconDesktop.SetChecked(true);
  lbedCurrOperation.ReadOnly = true;
  lbedCurrOperation.Borderless = true;
  lbedCurrOperation.TabStop = false;
  lbedCurrOperation.TextColor = kMaroon;
  btSfoglia.OnClick = [this] { btSfogliaClick(); };
  btInstall.OnClick = [this] { btInstallClick(); };
  btUninstall.OnClick = [this] { btUninstallClick(); };
  btEsci.OnClick = [this] { btEsciClick(); };
  btEsci.SetFocus();
  try {
    FormCreate();
  } catch (const std::exception& e) {
    rtl::Application().ShowException(e);  // the window opens with what was set so far
  }
}

TFrmAvvio::~TFrmAvvio() {
  SetupDir.clear();
  InstalledPath.clear();
  SharedFolder.clear();
  AdminRights = false;
}

void TFrmAvvio::FormCreate() {
  // Hidden until an install runs; btInstallClick shows it and its restore guard hides it again.
  lbedCurrOperation.SetVisible(false);
  SetupDir = rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(FMachine.ExeName()));
  SetCaption(texts::kMainCaption);
  if (IsBriscaInstalled()) edAddIconDesktop.SetChecked(false);
  AdminRights = FMachine.IsAdministrator();

  SharedFolder.clear();
  setuplib::TArrayString drives;
  FMachine.GetUsbDrives(drives);
  for (const std::string& root : drives) {
    try {
      if (rtl::FileExists(root + kSharedFolderBelowRoot + kProduct + ".bat")) {
        SharedFolder = root + kSharedFolderBelowRoot + kProduct;
        break;
      }
    } catch (const std::exception&) {
      // A drive that cannot be tested is passed over.
    }
  }

  // Shared mode reuses the drive's folder as the installation, so there is no icon choice and no
  // uninstall.
  if (!SharedFolder.empty()) {
    InstalledPath = SharedFolder;
    edDestPath.SetText(SharedFolder);
    edAddIconDesktop.SetChecked(false);
    edAddIconDesktop.SetEnabled(false);
    btUninstall.SetEnabled(false);
  } else {
    std::string proposed;
    setuplib::ProposeInstallFolder(kProductKey, kInstallPathValue, kSubFolder, InstalledPath,
                                   proposed);
    edDestPath.SetText(proposed);
  }

  // Without rights the folder can't be chosen, and with no installation to reuse there is nothing
  // to do: the message is shown and the application terminates.
  if (!AdminRights) {
    edDestPath.ReadOnly = true;
    btSfoglia.SetEnabled(false);
    if (InstalledPath.empty()) {
      MsgBox(texts::kRefusedUser, "", setuplib::mbIconError);
      rtl::Application().Terminate();
    }
  }
}

void TFrmAvvio::btSfogliaClick() {
  std::string start = Trim(edDestPath.Text());
  if (!rtl::DirectoryExists(start)) start = rtl::ExtractFilePath(start);
  if (start.empty()) start = SetupDir;
  std::string chosen;
  if (!FMachine.SelectDirectory(start, chosen)) return;
  // The trailing delimiter goes first so ExtractFileName yields the last folder rather than an
  // empty name.
  chosen = rtl::ExcludeTrailingPathDelimiter(chosen);
  std::string parent = rtl::ExtractFileDir(chosen);
  bool endsWithSubFolder = SameTextAscii(rtl::ExtractFileName(chosen), kProduct) &&
                           SameTextAscii(rtl::ExtractFileName(parent), "Corvane Software");
  if (!endsWithSubFolder) chosen = rtl::IncludeTrailingPathDelimiter(chosen) + kSubFolder;
  edDestPath.SetText(chosen);
  edDestPath.SetFocus();
}

void TFrmAvvio::EnableControls(bool enable) {
  for (rtl::TControl* c : {&btInstall, &btEsci, &lbDestPath, &edDestPath}) c->SetEnabled(enable);
  // What start-up disabled for good stays disabled.
  btUninstall.SetEnabled(enable && SharedFolder.empty());
  btSfoglia.SetEnabled(enable && AdminRights);
  if (SharedFolder.empty()) edAddIconDesktop.SetEnabled(enable);
}

// Administrators give and confirm a destination and get a fresh extraction; other users get no
// prompt and only shortcuts to InstalledPath.
void TFrmAvvio::btInstallClick() {
  std::string dest;
  if (AdminRights) {
    dest = rtl::ExcludeTrailingPathDelimiter(Trim(edDestPath.Text()));
    if (dest.empty()) {
      MsgBox(texts::kNoDestination, "", setuplib::mbIconError);
      edDestPath.SetFocus();
      return;
    }
    std::string question = texts::kConfirmInstallBefore + dest + texts::kConfirmInstallAfter;
    if (MsgBox(question, "",
               setuplib::mbYesNo | setuplib::mbIconWarning | setuplib::mbDefButton2) !=
        setuplib::idYes)
      return;
  }

  // From here on the controls come back and the status line goes, however
  // the run ends.
  struct TRestore {
    TFrmAvvio& f;
    ~TRestore() {
      f.EnableControls(true);
      f.lbedCurrOperation.SetVisible(false);
    }
  } restore{*this};
  // Controls lock only after confirmation, so a declined prompt leaves the form untouched.
  EnableControls(false);
  lbedCurrOperation.SetVisible(true);

  CleanTempFolders(FMachine.TempFolder());

  if (!AdminRights) {
    dest = rtl::ExcludeTrailingPathDelimiter(InstalledPath);
  } else {
    const std::string archive = SetupDir + kProduct + ".zip";
    if (!rtl::FileExists(archive)) {
      MsgBox(texts::kArchiveMissing, "", setuplib::mbIconError);
      return;
    }

    InstalledPath = Trim(InstalledPath);
    if (InstalledPath.size() > 3 && rtl::DirectoryExists(InstalledPath)) {
      {
        TWaitCursor wait;
        setuplib::DeleteFolderTree(InstalledPath, true);
      }
      // A folder left behind is fine only when it is the destination itself
      // and empty (in use as some process's current folder).
      if (rtl::DirectoryExists(InstalledPath) &&
          !(rtl::ExcludeTrailingPathDelimiter(InstalledPath) == dest &&
            setuplib::IsFolderEmpty(InstalledPath))) {
        MsgBox(texts::kPreviousNotRemoved, "", setuplib::mbIconError);
        return;
      }
    }

    lbedCurrOperation.SetText(texts::kExtractingFiles);
    lbedCurrOperation.Repaint();
    // Modal window over this form; on failure the form stays open and the restore guard unlocks
    // it.
    if (!FMachine.RunExtraction(*this, texts::kExtractingFiles, archive, dest)) {
      MsgBox(texts::kExtractionFailed, "", setuplib::mbIconError);
      return;
    }

    lbedCurrOperation.SetText(texts::kWritingRegistry);
    lbedCurrOperation.Repaint();
    rtl::TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // InstalledPath follows dest only when the key opens; the protocol below is registered either
    // way.
    if (reg.OpenKey(kProductKey, true)) {
      reg.WriteString(kInstallPathValue, dest);
      reg.CloseKey();
      InstalledPath = dest;
    }
    setuplib::InstallTavixProtocol(ProgramFile(dest));
  }

  if (!dest.empty()) {
    const std::string target = ProgramFile(dest);
    if (SharedFolder.empty()) {
      // Old Programs shortcuts to the target are removed before a new one goes into a kProduct
      // subfolder; shared mode makes neither.
      setuplib::RemoveShortcuts(kProduct, kProduct, target);
      setuplib::CreateShortcut(target, setuplib::csidlPrograms,
                               std::string(kProduct) + "\\" + kProduct, true);
    }
    if (edAddIconDesktop.Checked())
      setuplib::CreateShortcut(target, setuplib::csidlDesktopDirectory, kProduct, false);
    MsgBox(texts::kInstallDone, "", setuplib::mbIconInformation);
  }
  // Reached on success; each error return above keeps the window open for another attempt.
  Close();
}

// Administrators remove the folder, registry keys, protocol and shortcuts; other users remove only
// shortcuts, and the closing message says which case happened.
void TFrmAvvio::btUninstallClick() {
  if (MsgBox(texts::kConfirmUninstall, "",
             setuplib::mbYesNo | setuplib::mbIconWarning | setuplib::mbDefButton2) !=
      setuplib::idYes)
    return;

  bool failed = false;
  {
    TWaitCursor wait;
    if (AdminRights) {
      InstalledPath = Trim(InstalledPath);
      if (InstalledPath.size() > 3 && rtl::DirectoryExists(InstalledPath)) {
        setuplib::DeleteFolderTree(InstalledPath, true);
        std::string parent = rtl::ExtractFileDir(rtl::ExcludeTrailingPathDelimiter(InstalledPath));
        // Only a parent named like the maker folder is tried, e.g. X:\Apps\<maker>\<product> tries
        // X:\Apps\<maker>; other layouts leave the parent alone.
        if (rtl::ExtractFileName(parent) == "Corvane Software") rtl::RemoveDir(parent);
        // The program still there (it is running, or is read-only): keep the
        // record, the protocol and the shortcuts so that a later run can
        // finish the job, and say so.
        failed = rtl::FileExists(ProgramFile(InstalledPath));
      }
      if (!failed) {
        setuplib::UninstallTavixProtocol();
        rtl::TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey(kProductKey);
        // The product key goes first, so the maker key is deleted only if that left it with no
        // subkeys, which keeps the keys of sibling products.
        if (reg.OpenKey(kMakerKey, false)) {
          bool empty = !reg.HasSubKeys();
          reg.CloseKey();
          if (empty) reg.DeleteKey(kMakerKey);
        }
        std::string target = InstalledPath.size() > 3 ? ProgramFile(InstalledPath) : "";
        setuplib::RemoveShortcuts(kProduct, kProduct, target);
      }
    } else {
      setuplib::RemoveShortcuts(kProduct, kProduct, "");
    }
  }

  if (failed)
    MsgBox(texts::kUninstallFailed, "", setuplib::mbIconError);
  else if (AdminRights)
    MsgBox(texts::kUninstallDone, "", setuplib::mbIconInformation);
  else
    MsgBox(texts::kUninstallPartial, "", setuplib::mbIconWarning);
  Close();
}

}  // namespace app
