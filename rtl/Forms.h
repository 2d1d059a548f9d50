// Forms and controls of the installer, in raw Win32. A form and its controls
// are plain objects holding their state (caption, position, enabled, visible,
// text, checked, position of a bar); the windows are made only when a form is
// shown, so tests can drive a form's logic headless (TApplication::Headless).
// Texts are ANSI bytes and reach the A functions unchanged.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rtl {

class TForm;

enum TControlKind : uint8_t { ckButton, ckEdit, ckLabel, ckCheckBox, ckProgressBar };

// A child control; left, top, width and height are design pixels at 96 dpi.
class TControl {
 public:
  TControl(TForm& owner, TControlKind kind, std::string name, int left, int top, int width,
           int height, std::string caption = {});
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string Name;
  const TControlKind Kind;
  int Left, Top, Width, Height;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Caption of a button, label or check box; content of an edit.
  const std::string& Text() const;
  void SetText(const std::string& value);
  bool Checked() const;
  void SetChecked(bool value);
  int Position() const { return FPosition; }  // progress bar, 0..100
  void SetPosition(int value);
  void SetFocus();
  bool Focused() const;
  void Repaint();

  // Runs the click handler; a failure it lets through goes to the
  // application's default exception handler.
  void Click();
  std::function<void()> OnClick;

  // Looks of the edit kind.
  bool ReadOnly = false;
  bool Borderless = false;
  bool TabStop = true;
  uint32_t TextColor = 0xFFFFFFFF;  // COLORREF; all bits set: the system's

  void* Handle() const { return FHandle; }

 private:
  friend class TForm;
  TForm& FOwner;
  void* FHandle = nullptr;
  bool FEnabled = true;
  bool FVisible = true;
  mutable std::string FText;
  mutable bool FChecked = false;
  int FPosition = 0;
};

enum TFormBorder : uint8_t { fbSingle, fbDialog };

// A top-level window. Controls are created in tab order.
class TForm {
 public:
  TForm(std::string caption, int clientWidth, int clientHeight, TFormBorder border);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  int ClientWidth, ClientHeight;
  const TFormBorder Border;
  bool WaitCursor = false;  // hourglass over the window and its controls
  TControl* InitialFocus = nullptr;

  // Multiplies every size and position by m / d (the platform's ScaleBy).
  void ScaleBy(int m, int d);
  // Density of the screen in pixels per inch (96 when headless).
  static int ScreenPixelsPerInch();

  void Show();
  // Shows the form with every other window of the program disabled and
  // returns when it is closed.
  void ShowModal(TForm* owner);
  // Closes at once; closing the main form ends the message loop.
  void Close();
  // Queues a close request, acted on once the current handler has returned.
  void PostClose();
  bool Closed() const { return FClosed; }

  std::function<void()> OnShow;
  std::function<void()> OnActivate;

  const std::vector<TControl*>& Controls() const { return FControls; }
  TControl* FocusedControl() const;
  void* Handle() const { return FHandle; }

  // Window procedure glue; public for the window class only.
  intptr_t HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

 protected:
  // Creates the window and its controls (nothing when headless).
  void CreateHandle(TForm* owner);

 private:
  friend class TControl;
  void CreateControlHandle(TControl& c);
  int Scaled(int v) const { return v * FScaleM / FScaleD; }

  std::string FCaption;
  std::vector<TControl*> FControls;
  TControl* FHeadlessFocus = nullptr;
  void* FHandle = nullptr;
  void* FFont = nullptr;
  int FScaleM = 1, FScaleD = 1;
  bool FClosed = false;
  bool FModal = false;
};

// The application object: COM on the user-interface thread, the title rule,
// message boxes, the default exception handler and the message loop.
class TApplication {
 public:
  // Initialises COM (single-threaded apartment) and the common controls.
  void Initialize();
  // The executable's full path.
  std::string ExeName() const;
  // File name of the executable without its folder, cut at its first dot,
  // first character unchanged and the rest in lower case (SETUP.EXE: Setup).
  static std::string TitleFromExeName(const std::string& exeName);
  std::string Title() const { return TitleFromExeName(ExeName()); }

  // A modal message box owned by the active window; returns the button id.
  // OnMessageBox, when assigned, answers instead (scripted tests).
  int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
  std::function<int32_t(const std::string& text, const std::string& caption, uint32_t flags)>
      OnMessageBox;

  // Default exception handler: the failure's own text in an error box.
  void ShowException(const std::exception& e);
  // Runs the message loop until the main form closes or Terminate is called.
  void Run(TForm& mainForm);
  void Terminate() { Terminated = true; }
  bool Terminated = false;
  // Dispatches whatever is queued for the thread.
  void ProcessMessages();
  // Hourglass (true) or normal cursor on the screen.
  void SetWaitCursor(bool wait);

  // No windows are made: forms keep their state only (tests).
  bool Headless = false;
};

TApplication& Application();

// The modal folder dialog: drive list and folder tree, starts on start,
// existing folders only, no new-folder button. False when cancelled.
bool SelectDirectory(const std::string& start, std::string& chosen);

}  // namespace rtl
