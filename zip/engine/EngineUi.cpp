/*
 * Implements the engine's user-interface services twice: on Windows with the Win32 message box,
 * message pump, common open dialog, shell folder browser and cursor calls; elsewhere as stubs that
 * print the message to standard error and return fixed answers. The dialogs write chosen only when
 * they return true.
 */
#include "zip/engine/EngineUi.h"

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#else
#include <cstdio>
#endif

namespace zip {

#ifdef _WIN32

int32_t SystemMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
}

// Dispatches every message already queued for the calling thread without waiting for more. A
// WM_QUIT is posted again and the drain stops, so the outer message loop still receives it and
// ends.
void DrainMessageQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool OpenArchiveDialog(const std::string& title, const std::string& filter,
                       const std::string& startDir, std::string& chosen) {
  // Example: "Zip|*.zip" becomes "Zip\0*.zip\0"; the string's own terminator then supplies the
  // second NUL at the end.
  std::string filterZ = filter + '|';  // the dialog wants NUL-separated pairs, two NULs at the end
  for (char& c : filterZ)
    if (c == '|') c = '\0';
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filterZ.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = startDir.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&ofn)) return false;
  chosen = file;
  return true;
}

namespace {
// When the browser has initialised, this selects the folder whose path arrives through lParam
// (startDir's characters), so the dialog opens there. TRUE marks that value as a path rather than
// an item list.
int CALLBACK BrowseStart(HWND wnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED) SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}
}  // namespace

bool SelectFolderDialog(const std::string& startDir, std::string& chosen) {
  char path[MAX_PATH] = {};
  BROWSEINFOA bi = {};
  bi.hwndOwner = GetActiveWindow();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseStart;
  bi.lParam = reinterpret_cast<LPARAM>(startDir.c_str());
  LPITEMIDLIST item = SHBrowseForFolderA(&bi);
  if (!item) return false;
  // The item list is freed whether or not it converted to a file-system path.
  bool ok = SHGetPathFromIDListA(item, path);
  CoTaskMemFree(item);
  if (ok) chosen = path;
  return ok;
}

// SetCursor returns the cursor that was shown before, which is kept for the destructor.
TArrowCursor::TArrowCursor()
    : Previous(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)))) {}

TArrowCursor::~TArrowCursor() {
  SetCursor(static_cast<HCURSOR>(Previous));
}

#else

int32_t SystemMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  // The low four bits select the button set. The answers are the Windows ids IDCANCEL (2) for
  // OK/Cancel, IDNO (7) for Yes/No and IDOK (1) for anything else.
  switch (flags & 0x0F) {
    case 1:  // OK / Cancel
      return 2;
    case 4:  // Yes / No
      return 7;
    default:
      return 1;
  }
}

void DrainMessageQueue() {}

bool OpenArchiveDialog(const std::string&, const std::string&, const std::string&, std::string&) {
  return false;
}

bool SelectFolderDialog(const std::string&, std::string&) {
  return false;
}

TArrowCursor::TArrowCursor() = default;
TArrowCursor::~TArrowCursor() = default;

#endif

}  // namespace zip
