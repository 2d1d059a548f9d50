// The installer's library over the Windows API: message boxes and the
// administrator check, folder-tree removal, shortcuts, drives and the
// program-files folder, and the "tavixstart" URL protocol.
// None of these routines reports a failure to its caller unless it says so:
// callers judge by what is on disk or in the registry afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setuplib {

using TArrayString = std::vector<std::string>;

// Standard message-box flags and answers used by the installer.
enum : uint32_t {
  mbOk = 0x00,
  mbYesNo = 0x04,
  mbIconError = 0x10,
  mbIconWarning = 0x30,
  mbIconInformation = 0x40,
  mbDefButton2 = 0x100,
};
enum : int32_t { idOk = 1, idYes = 6, idNo = 7 };

// Modal box through the application object; an empty caption shows the
// application's title. Returns the id of the button that closed it.
int32_t MsgBox(const std::string& text, const std::string& caption = {}, uint32_t flags = mbOk);

// True when the current token is granted access through the built-in
// Administrators group (AccessCheck against a descriptor that allows only it).
bool IsAdministrator();

// Leading and trailing characters up to the space (control characters too).
std::string Trim(const std::string& s);

// Deletes the files of path (and, when recursive, its sub-folders the same
// way), then removes path itself when it is empty. A symbolic link or junction
// is removed as a link and never followed. Paths of any length are handled.
void DeleteFolderTree(const std::string& path, bool recursive);
// True when path holds nothing, or cannot be listed.
bool IsFolderEmpty(const std::string& path);

// Special folders of the current user (CSIDL values).
enum : int32_t { csidlPrograms = 2, csidlDesktopDirectory = 16 };

// Writes specialFolder\linkName.lnk pointing to target, working folder the
// folder of target. linkName may hold a backslash (a sub-folder), which is
// created when createFolder is true. Raises rtl::EOleSysError when no shell
// link object can be made.
void CreateShortcut(const std::string& target, int32_t specialFolder, const std::string& linkName,
                    bool createFolder);
// Removes Programs\folderName's files (and the folder when empty),
// Desktop\linkName.lnk, and, with a target, every desktop shortcut to target.
void RemoveShortcuts(const std::string& folderName, const std::string& linkName,
                     const std::string& target);
// Path a shortcut file points to; empty when it is not a readable shortcut.
std::string GetShortcutTarget(const std::string& fileName);
// Deletes each file of folder whose shortcut target equals target (ASCII case
// folded).
void DeleteShortcutsTo(const std::string& folder, const std::string& target);

// Storage bus type of a USB device.
constexpr int32_t BusTypeUsb = 7;

// Appends the logical drive roots ("C:\") in the system's order.
void GetDriveList(TArrayString& drives);
// Bus type of the drive's device, 0 when unknown or the device cannot be opened.
int32_t GetDriveBusType(char letter);
// True when the volume's information can be read (a medium is present).
bool IsVolumeReady(const std::string& root);
// The ready USB drives other than C:, in drive order.
void GetUsbDrives(TArrayString& drives);
// Reads HKLM\key\valueName into installed (unchanged when the key does not
// open) and proposes it, else the program-files folder + subFolder.
void ProposeInstallFolder(const std::string& key, const std::string& valueName,
                          const std::string& subFolder, std::string& installed,
                          std::string& proposed);

// Registers HKEY_CLASSES_ROOT\tavixstart to start exePath with the link as its
// one argument. False when the keys cannot be opened; a registry failure is
// shown in an error box and also gives false.
bool InstallTavixProtocol(const std::string& exePath);
// Removes HKEY_CLASSES_ROOT\tavixstart and everything below it.
bool UninstallTavixProtocol();

}  // namespace setuplib
