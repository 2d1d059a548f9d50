// The few operating-system services the engine needs from the user
// interface: a message box without owner, the thread's message pump and the
// archive and folder dialogs. Where there is no such interface (POSIX) the
// box answers what changes nothing and the dialogs count as cancelled.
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

}  // namespace zip
