// The few operating-system services the engine needs from the user
// interface: a message box without owner, the thread's message pump, the
// archive and folder dialogs and the arrow cursor for a prompt. Where there
// is no such interface (POSIX) the box answers what changes nothing, the
// dialogs count as cancelled and there is no cursor to change.
#pragma once

#include <cstdint>
#include <string>

namespace zip {

int32_t SystemMessageBox(const std::string& text, const std::string& caption, uint32_t flags);
void DrainMessageQueue();
// filter: label|pattern pairs separated by '|'. False when cancelled.
bool OpenArchiveDialog(const std::string& title, const std::string& filter,
                       const std::string& startDir, std::string& chosen);
bool SelectFolderDialog(const std::string& startDir, std::string& chosen);

// Shows the arrow cursor while it lives and then puts back the cursor shown
// before, so that a prompt raised in the middle of a run under a wait cursor
// is answered with the pointer, whichever way the prompt is left.
class TArrowCursor {
 public:
  TArrowCursor();
  ~TArrowCursor();
  TArrowCursor(const TArrowCursor&) = delete;
  TArrowCursor& operator=(const TArrowCursor&) = delete;

#ifdef _WIN32
 private:
  void* Previous;  // the cursor handle to put back
#endif
};

}  // namespace zip
