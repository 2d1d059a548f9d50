/*
 * Implements forms, controls and the application loop over plain Win32 windows. Each control adds
 * itself to its owner form's list and caches its text, check state, position and focus, so it
 * works with no window at all, as in headless mode. A form creates its window and one child window
 * per control in CreateHandle, and FormWndProc finds the form again through the window's user data
 * and passes messages to HandleMessage. ShowModal runs its own message loop while the thread's
 * other windows are disabled. Run drives the main form's loop until that form closes or WM_QUIT
 * arrives.
 */
#include "rtl/Forms.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

namespace rtl {

namespace {

// Posted rather than sent from WM_ACTIVATE, so OnActivate runs from the message loop after the
// activation message has returned. It is posted on each activation, not just the first.
constexpr UINT kActivateMessage = WM_APP + 1;  // OnActivate, once the window is shown
// The control at index i of FControls gets child id 100 + i, and WM_COMMAND subtracts this again
// to find the control; for example, id 103 is FControls[3].
constexpr int kFirstControlId = 100;
const char kFormClass[] = "TTavixForm";

// Set by Run and cleared by that form's destructor; Close posts WM_QUIT only when the closing form
// is this one.
TForm* gMainForm = nullptr;
// Set by SetWaitCursor; while it is true, every form answers WM_SETCURSOR with the wait cursor.
bool gScreenWait = false;

HWND H(void* p) {
  return static_cast<HWND>(p);
}

// On WM_NCCREATE the TForm pointer passed as CreateWindowExA's last argument goes into the
// window's user data. A message reaches the form only when its FHandle equals this window. FHandle
// is assigned only after CreateWindowExA returns, so messages sent during creation take the
// default path, and so does everything after the user data is cleared for teardown.
LRESULT CALLBACK FormWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (form && form->Handle() == hwnd) return form->HandleMessage(msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the form class at most once per process. The icon is resource 1 of the executable, or
// the stock application icon when there is none.
void RegisterFormClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = FormWndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // A class background may be given as a system colour index plus one instead of a real brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
  if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
  done = true;
}

// Disables every enabled top-level window of this thread but `except`, the way
// a modal form or message box does; EnableWindows gives them back.
struct DisableContext {
  // The one window left enabled; null leaves none out.
  HWND except;
  // Only the windows this pass disabled, so that EnableWindows gives back exactly those.
  std::vector<HWND> disabled;
};

// Skips hidden windows and windows that are already disabled, so that a window the program
// disabled itself is not enabled again afterwards. Returns TRUE to keep the enumeration going.
BOOL CALLBACK DisableOne(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<DisableContext*>(p);
  if (w != c->except && IsWindowVisible(w) && IsWindowEnabled(w)) {
    EnableWindow(w, FALSE);
    c->disabled.push_back(w);
  }
  return TRUE;
}

// The caller must hand the returned list to EnableWindows when its modal part ends.
std::vector<HWND> DisableThreadWindows(HWND except) {
  DisableContext ctx{except, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&ctx));
  return ctx.disabled;
}

// IsWindow skips windows that were destroyed while disabled.
void EnableWindows(const std::vector<HWND>& windows) {
  for (HWND w : windows)
    if (IsWindow(w)) EnableWindow(w, TRUE);
}

// First lets the message's top-level window handle dialog keys such as Tab between WS_TABSTOP
// children through IsDialogMessageA; only unhandled messages are translated and dispatched. Both
// paths return true.
bool DispatchOne(const MSG& m) {
  HWND root = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
  if (root && IsDialogMessageA(root, const_cast<MSG*>(&m))) return true;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return true;
}

}  // namespace

// ---- TControl ---------------------------------------------------------------

TControl::TControl(TForm& owner, TControlKind kind, std::string name, int left, int top, int width,
                   int height, std::string caption)
    : Name(std::move(name)),
      Kind(kind),
      Left(left),
      Top(top),
      Width(width),
      Height(height),
      FOwner(owner),
      FText(std::move(caption)) {
  // The form keeps only this pointer. The control's index in FControls later becomes its child id
  // and its place in creation order.
  owner.FControls.push_back(this);
}

// The cached flag becomes WS_DISABLED when the window is created; if a window already exists, it
// changes at once.
void TControl::SetEnabled(bool value) {
  FEnabled = value;
  if (FHandle) EnableWindow(H(FHandle), value);
}

void TControl::SetVisible(bool value) {
  FVisible = value;
  // SW_SHOWNA shows the control without activating anything.
  if (FHandle) ShowWindow(H(FHandle), value ? SW_SHOWNA : SW_HIDE);
}

// For an edit that has a window, the text is read back from the control because the user may have
// typed, and it is stored in the cached FText. Other kinds, and controls with no window, return
// the cached text unchanged.
const std::string& TControl::Text() const {
  if (FHandle && Kind == ckEdit) {
    int n = GetWindowTextLengthA(H(FHandle));
    // One extra byte for the terminating zero that GetWindowTextA writes, which resize then drops;
    // for "abc", n is 3, the buffer is 4 and the result is 3 characters.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(H(FHandle), s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    FText = s;
  }
  return FText;
}

void TControl::SetText(const std::string& value) {
  FText = value;
  if (FHandle) SetWindowTextA(H(FHandle), value.c_str());
}

// Reads the live state of a check box with a window back into the cache; an indeterminate state
// reads as false.
bool TControl::Checked() const {
  if (FHandle && Kind == ckCheckBox)
    FChecked = SendMessageA(H(FHandle), BM_GETCHECK, 0, 0) == BST_CHECKED;
  return FChecked;
}

void TControl::SetChecked(bool value) {
  FChecked = value;
  if (FHandle) SendMessageA(H(FHandle), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Progress bars get the range 0 to 100 at creation, so the position is a percentage.
void TControl::SetPosition(int value) {
  FPosition = value;
  if (FHandle) SendMessageA(H(FHandle), PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

// Recorded even when a window exists, so that WM_ACTIVATE can give focus back to this control and
// headless code can ask Focused.
void TControl::SetFocus() {
  FOwner.FHeadlessFocus = this;
  if (FHandle) ::SetFocus(H(FHandle));
}

// With a window the real keyboard focus decides; without one, the last SetFocus call on this form
// does.
bool TControl::Focused() const {
  if (FHandle) return GetFocus() == H(FHandle);
  return FOwner.FHeadlessFocus == this;
}

void TControl::Repaint() {
  if (FHandle) RedrawWindow(H(FHandle), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Exceptions derived from std::exception are shown in an error box instead of leaving through the
// window procedure.
void TControl::Click() {
  if (!OnClick) return;
  try {
    OnClick();
  } catch (const std::exception& e) {
    Application().ShowException(e);
  }
}

// ---- TForm ------------------------------------------------------------------

TForm::TForm(std::string caption, int clientWidth, int clientHeight, TFormBorder border)
    : ClientWidth(clientWidth),
      ClientHeight(clientHeight),
      Border(border),
      FCaption(std::move(caption)),
      FScaleM(ScreenPixelsPerInch()),
      FScaleD(96) {}

// Clearing the user data first keeps messages sent during DestroyWindow away from this object. The
// font is deleted only after the windows that use it.
TForm::~TForm() {
  if (FHandle) {
    SetWindowLongPtrA(H(FHandle), GWLP_USERDATA, 0);
    DestroyWindow(H(FHandle));
  }
  if (FFont) DeleteObject(static_cast<HFONT>(FFont));
  if (gMainForm == this) gMainForm = nullptr;
}

// Gives 96 in headless mode or when the screen reports no value, so the form's starting ratio
// FScaleM/FScaleD is 96/96.
int TForm::ScreenPixelsPerInch() {
  if (Application().Headless) return 96;
  HDC dc = GetDC(nullptr);
  int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

// Multiplies into the current ratio instead of replacing it, and ignores non-positive arguments.
// At 120 ppi the ratio is 120/96, and ScaleBy(4, 5) makes it 480/480. Windows that already exist
// are not resized.
void TForm::ScaleBy(int m, int d) {
  if (m <= 0 || d <= 0) return;
  FScaleM *= m;
  FScaleD *= d;
}

void TForm::SetCaption(const std::string& value) {
  FCaption = value;
  if (FHandle) SetWindowTextA(H(FHandle), value.c_str());
}

// Gives the first control in FControls order whose Focused is true, or null when there is none.
TControl* TForm::FocusedControl() const {
  for (TControl* c : FControls)
    if (c->Focused()) return c;
  return nullptr;
}

// Builds c's child window from its cached state: its class and style come from its kind. Labels
// and progress bars never get WS_TABSTOP.
void TForm::CreateControlHandle(TControl& c) {
  const char* cls = "BUTTON";
  DWORD style = WS_CHILD | (c.FVisible ? WS_VISIBLE : 0) | (c.FEnabled ? 0 : WS_DISABLED) |
                (c.TabStop && c.Kind != ckLabel && c.Kind != ckProgressBar ? WS_TABSTOP : 0);
  DWORD exStyle = 0;
  switch (c.Kind) {
    case ckButton:
      style |= BS_PUSHBUTTON | BS_MULTILINE;
      break;
    case ckCheckBox:
      style |= BS_AUTOCHECKBOX;
      break;
    case ckEdit:
      cls = "EDIT";
      style |= ES_AUTOHSCROLL | (c.ReadOnly ? ES_READONLY : 0);
      if (!c.Borderless) exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ckLabel:
      cls = "STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ckProgressBar:
      cls = PROGRESS_CLASSA;
      break;
  }
  // The id is 100 plus c's index in FControls; the third control gets 102.
  int id = kFirstControlId;
  for (TControl* x : FControls) {
    if (x == &c) break;
    ++id;
  }
  HWND h = CreateWindowExA(exStyle, cls, c.FText.c_str(), style, Scaled(c.Left), Scaled(c.Top),
                           Scaled(c.Width), Scaled(c.Height), H(FHandle),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
  c.FHandle = h;
  // FFont is created in CreateHandle before the controls, and FALSE skips a redraw.
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  // A check state or position that was set before the window existed is applied now.
  if (c.Kind == ckCheckBox) SendMessageA(h, BM_SETCHECK, c.FChecked ? BST_CHECKED : 0, 0);
  if (c.Kind == ckProgressBar) {
    SendMessageA(h, PBM_SETRANGE32, 0, 100);
    SendMessageA(h, PBM_SETPOS, static_cast<WPARAM>(c.FPosition), 0);
  }
}

// Does nothing when a window exists or the application is headless; FHandle then stays null, which
// Show and ShowModal test. fbSingle gives an overlapped window with a minimize box, and any other
// border gives a dialog-framed popup. WS_EX_CONTROLPARENT lets IsDialogMessageA tab into the
// children.
void TForm::CreateHandle(TForm* owner) {
  if (FHandle || Application().Headless) return;
  RegisterFormClass();
  DWORD style, exStyle = WS_EX_CONTROLPARENT;
  if (Border == fbSingle) {
    style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  } else {
    style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_CLIPCHILDREN;
    exStyle |= WS_EX_DLGMODALFRAME;
  }
  // The scaled client size is grown by AdjustWindowRectEx to the outer size and then centred in
  // the work area; a 400-pixel-wide window in a work area from 0 to 1920 gets x = 760.
  RECT r{0, 0, Scaled(ClientWidth), Scaled(ClientHeight)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  int w = r.right - r.left, h = r.bottom - r.top;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = work.left + (work.right - work.left - w) / 2;
  int y = work.top + (work.bottom - work.top - h) / 2;
  // Passing this lets FormWndProc store the form at WM_NCCREATE; an owner window keeps this one
  // above it.
  FHandle = CreateWindowExA(exStyle, kFormClass, FCaption.c_str(), style, x, y, w, h,
                            owner ? H(owner->FHandle) : nullptr, nullptr, GetModuleHandleA(nullptr),
                            this);
  // A negative height asks for the character height, not the cell height, of 11 design units
  // scaled.
  FFont = CreateFontA(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  // Children are created in FControls order, which also makes that order the Tab order.
  for (TControl* c : FControls) CreateControlHandle(*c);
}

// OnShow runs once the window exists but before it is visible; in headless mode OnShow still runs
// and nothing is shown.
void TForm::Show() {
  CreateHandle(nullptr);
  if (OnShow) OnShow();
  if (!FHandle) return;
  ShowWindow(H(FHandle), SW_SHOWNORMAL);
  UpdateWindow(H(FHandle));
}

// In headless mode OnShow and then OnActivate run directly and the call returns. With a window,
// the thread's other windows are disabled and messages are dispatched until FClosed is set. The
// window is then destroyed, the windows are re-enabled and the window that was active before is
// activated again. A WM_QUIT met in the loop is posted again after the cleanup, so the outer loop
// ends too.
void TForm::ShowModal(TForm* owner) {
  FClosed = false;
  FModal = true;
  CreateHandle(owner);
  if (OnShow) OnShow();
  if (!FHandle) {  // headless: the activation runs the form's work
    if (OnActivate) OnActivate();
    FModal = false;
    return;
  }
  HWND previousActive = GetActiveWindow();
  std::vector<HWND> disabled = DisableThreadWindows(H(FHandle));
  ShowWindow(H(FHandle), SW_SHOWNORMAL);
  UpdateWindow(H(FHandle));
  MSG m;
  bool quit = false;
  // FClosed is set by Close, whether called directly or through WM_CLOSE, and is tested after each
  // dispatched message.
  while (!FClosed) {
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
      quit = true;
      break;
    }
    DispatchOne(m);
  }
  // Re-enabled before the window is destroyed, so another window of the thread can take activation
  // when this one goes.
  EnableWindows(disabled);
  if (FHandle) {
    SetWindowLongPtrA(H(FHandle), GWLP_USERDATA, 0);
    DestroyWindow(H(FHandle));
    FHandle = nullptr;
    // The children die with their parent; clearing their handles makes the setters update only the
    // cached state.
    for (TControl* c : FControls) c->FHandle = nullptr;
  }
  if (previousActive && IsWindow(previousActive)) SetActiveWindow(previousActive);
  FModal = false;
  // WM_QUIT carries the exit code in wParam.
  if (quit) PostQuitMessage(static_cast<int>(m.wParam));
}

// In headless mode, or while a modal loop runs, Close only sets FClosed. For a modeless window,
// each control's last text and check state are copied into its cache, and then the window is
// destroyed. Closing the main form posts WM_QUIT, which ends Run.
void TForm::Close() {
  FClosed = true;
  if (!FHandle || FModal) return;  // a modal loop tears its window down itself
  HWND h = H(FHandle);
  for (TControl* c : FControls) {
    c->Text();  // keep the last text and check state after the window goes
    c->Checked();
    c->FHandle = nullptr;
  }
  FHandle = nullptr;
  SetWindowLongPtrA(h, GWLP_USERDATA, 0);
  DestroyWindow(h);
  if (gMainForm == this) PostQuitMessage(0);
}

// Posting WM_CLOSE makes the close run later from the message loop, after the current handler has
// returned; with no window, FClosed is set at once.
void TForm::PostClose() {
  if (FHandle)
    PostMessageA(H(FHandle), WM_CLOSE, 0, 0);
  else
    FClosed = true;
}

// Returns the window procedure's result; any message not answered here falls through to
// DefWindowProcA.
intptr_t TForm::HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  HWND hwnd = H(FHandle);
  switch (msg) {
    case WM_COMMAND: {
      // Only BN_CLICKED from buttons is routed to Click; check boxes toggle themselves through
      // BS_AUTOCHECKBOX.
      int id = LOWORD(wParam) - kFirstControlId;
      if (HIWORD(wParam) == BN_CLICKED && id >= 0 && id < static_cast<int>(FControls.size()) &&
          FControls[static_cast<size_t>(id)]->Kind == ckButton) {
        FControls[static_cast<size_t>(id)]->Click();
        return 0;
      }
      break;
    }
    // A static control whose TextColor is not 0xFFFFFFFF gets that text colour on the button-face
    // background, and returning the brush makes the control paint with it.
    case WM_CTLCOLORSTATIC: {
      HWND child = reinterpret_cast<HWND>(lParam);
      HDC dc = reinterpret_cast<HDC>(wParam);
      for (TControl* c : FControls)
        if (c->FHandle == child && c->TextColor != 0xFFFFFFFF) {
          SetTextColor(dc, c->TextColor);
          SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
          return reinterpret_cast<intptr_t>(GetSysColorBrush(COLOR_BTNFACE));
        }
      break;
    }
    // Returning TRUE keeps default processing from putting the arrow back.
    case WM_SETCURSOR:
      if (gScreenWait || WaitCursor) {
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        return TRUE;
      }
      break;
    // On activation, focus goes to the control remembered at deactivation or set by SetFocus, else
    // to InitialFocus, if it has an enabled window, and OnActivate is posted. Returning 0 skips
    // the default focus handling.
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        TControl* focus = FHeadlessFocus ? FHeadlessFocus : InitialFocus;
        if (focus && focus->FHandle && IsWindowEnabled(H(focus->FHandle)))
          ::SetFocus(H(focus->FHandle));
        PostMessageA(hwnd, kActivateMessage, 0, 0);
        return 0;
      }
      // On deactivation, the control that has focus is remembered for the next activation.
      if (TControl* c = FocusedControl()) FHeadlessFocus = c;  // given back on return
      return 0;
    case kActivateMessage:
      if (OnActivate) {
        try {
          OnActivate();
        } catch (const std::exception& e) {
          Application().ShowException(e);
        }
      }
      return 0;
    // Routes system-menu closes, Alt+F4 and PostClose through Close instead of letting
    // DefWindowProcA destroy the window.
    case WM_CLOSE:
      Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---- TApplication -------------------------------------------------------------

TApplication& Application() {
  // A function-local static, created on the first call and shared by all callers.
  static TApplication app;
  return app;
}

// Sets up a single-threaded COM apartment for the shell folder dialog, makes the process DPI-aware
// so ScreenPixelsPerInch sees the real value, and loads the standard and progress control classes.
void TApplication::Initialize() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
}

std::string TApplication::ExeName() const {
  // 32768 characters holds even long paths; the string is cut to the count GetModuleFileNameA
  // returns.
  std::vector<char> buf(32768);
  DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  return std::string(buf.data(), n);
}

// Keeps the part after the last backslash, slash or colon, cuts it at the first dot and lowers
// every letter after the first; "C:\Apps\SETUP.EXE" gives "Setup". With no separator, npos + 1 is
// 0 and the whole string is kept.
std::string TApplication::TitleFromExeName(const std::string& exeName) {
  std::string name = exeName.substr(exeName.find_last_of("\\/:") + 1);
  name = name.substr(0, name.find('.'));
  for (size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
}

int32_t TApplication::ShowMessageBox(const std::string& text, const std::string& caption,
                                     uint32_t flags) {
  // An empty caption falls back to Title().
  const std::string& title = caption.empty() ? Title() : caption;
  // When set, the hook answers in place of the box and no window is touched.
  if (OnMessageBox) return OnMessageBox(text, title, flags);
  HWND owner = GetActiveWindow();
  HWND focus = GetFocus();
  // A message box with an owner disables only that owner, so all of the thread's windows are
  // disabled to make it modal to every form; activation and focus are restored afterwards.
  std::vector<HWND> disabled = DisableThreadWindows(nullptr);
  int32_t result = MessageBoxA(owner, text.c_str(), title.c_str(), flags);
  EnableWindows(disabled);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  if (focus && IsWindow(focus)) ::SetFocus(focus);
  return result;
}

void TApplication::ShowException(const std::exception& e) {
  ShowMessageBox(e.what(), "", MB_OK | MB_ICONERROR);
}

// Does nothing once Terminated is set. The loop ends on Terminated, on the main form closing, or
// when GetMessageA returns WM_QUIT or an error.
void TApplication::Run(TForm& mainForm) {
  if (Terminated) return;
  gMainForm = &mainForm;
  mainForm.Show();
  MSG m;
  while (!Terminated && !mainForm.Closed() && GetMessageA(&m, nullptr, 0, 0) > 0) DispatchOne(m);
}

// Empties the queue without waiting. A WM_QUIT is posted again and ends the draining, so the loop
// that owns it still sees it.
void TApplication::ProcessMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    DispatchOne(m);
  }
}

// The flag drives WM_SETCURSOR later; the cursor is also changed at once when there is a screen.
void TApplication::SetWaitCursor(bool wait) {
  gScreenWait = wait;
  if (Headless) return;
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(wait ? IDC_WAIT : IDC_ARROW)));
}

// ---- Folder dialog -------------------------------------------------------------

namespace {
// Once the dialog is ready, selects the start folder passed in lParam; TRUE says lParam is a path
// string.
int CALLBACK StartOnFolder(HWND hwnd, UINT msg, LPARAM, LPARAM start) {
  if (msg == BFFM_INITIALIZED) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, start);
  return 0;
}
}  // namespace

// All of the thread's windows are disabled while the dialog is open. It returns false when the
// user cancels or when the chosen item has no file-system path, and chosen is left unchanged in
// both cases.
bool SelectDirectory(const std::string& start, std::string& chosen) {
  BROWSEINFOA bi{};
  bi.hwndOwner = GetActiveWindow();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON | BIF_DONTGOBELOWDOMAIN;
  bi.lpfn = StartOnFolder;
  bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
  std::vector<HWND> disabled = DisableThreadWindows(nullptr);
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  EnableWindows(disabled);
  if (!pidl) return false;
  // SHGetPathFromIDListA writes up to MAX_PATH characters.
  char path[MAX_PATH + 1] = {};
  bool ok = SHGetPathFromIDListA(pidl, path) != FALSE;
  CoTaskMemFree(pidl);
  if (ok) chosen = path;
  return ok;
}

}  // namespace rtl
