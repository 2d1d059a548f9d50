/*
 * Lists drive roots, finds USB drives by asking each drive's device for its storage bus type, and
 * proposes an install folder. That folder comes from the registry or from the program-files folder
 * on the Windows drive.
 */
#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "rtl/Registry.h"
#include "setuplib/SetupLib.h"

namespace setuplib {

// The roots are appended as upper-case strings, each ending in a backslash; "c:\" becomes "C:\".
void GetDriveList(TArrayString& drives) {
  std::vector<char> buf(128);
  DWORD n = GetLogicalDriveStringsA(static_cast<DWORD>(buf.size()), buf.data());
  // A result larger than the buffer is the size that is needed, so the call is made again with
  // that size.
  if (n > buf.size()) {
    buf.assign(n, '\0');
    n = GetLogicalDriveStringsA(n, buf.data());
  }
  // Zero means failure, and a result that is still too large means the list grew between the
  // calls; in both cases nothing is appended.
  if (n == 0 || n > buf.size()) return;
  // The list is a run of zero-terminated strings that ends with an empty one.
  for (const char* p = buf.data(); *p; p += strlen(p) + 1) {
    std::string root = p;
    for (char& c : root)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (root.back() != '\\') root += '\\';
    drives.push_back(root);
  }
}

int32_t GetDriveBusType(char letter) {
  // No "insert a disk" dialog for an empty drive; the old mode comes back on
  // every way out.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  char device[16];
  // The letter is lowered and the device path is built from it; 'E' gives the path for e:.
  wsprintfA(device, "\\\\.\\%c:", lower);
  HANDLE h = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  int32_t busType = 0;
  if (h != INVALID_HANDLE_VALUE) {
    unsigned char query[18] = {};  // StorageDeviceProperty, PropertyStandardQuery
    alignas(8) unsigned char out[1024] = {};
    const DWORD outSize = sizeof(out);
    memcpy(out + 4, &outSize, sizeof(outSize));  // the descriptor's Size field
    DWORD returned = 0;
    // BusType is read at its offset in the descriptor only when the query succeeds; otherwise the
    // result stays 0.
    if (DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, query, sizeof(query), out, sizeof(out),
                        &returned, nullptr))
      memcpy(&busType, out + offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType), sizeof(busType));
    CloseHandle(h);
  }
  SetErrorMode(oldMode);
  return busType;
}

bool IsVolumeReady(const std::string& root) {
  DWORD serial = 0, maxComponent = 0, flags = 0;
  return GetVolumeInformationA(root.c_str(), nullptr, 0, &serial, &maxComponent, &flags, nullptr,
                               0) != FALSE;
}

void GetUsbDrives(TArrayString& drives) {
  // The output is cleared first, unlike GetDriveList, which appends.
  drives.clear();
  TArrayString all;
  GetDriveList(all);
  for (const std::string& root : all) {
    // In this order, so that the device of drive C is never opened.
    if (Trim(root).empty() || root == "C:\\") continue;
    if (GetDriveBusType(root[0]) != BusTypeUsb) continue;
    if (IsVolumeReady(root)) drives.push_back(root);
  }
}

// installed is left unchanged when the key does not open. proposed is installed if that is not
// empty. Otherwise it is ProgramFilesDir + subFolder, and failing that a folder on the Windows
// drive. With Windows in D:\WINDOWS and D:\Program Files present, it becomes "D:\Program Files\" +
// subFolder.
void ProposeInstallFolder(const std::string& key, const std::string& valueName,
                          const std::string& subFolder, std::string& installed,
                          std::string& proposed) {
  proposed.clear();
  // Query access is enough for both reads.
  rtl::TRegistry reg(KEY_QUERY_VALUE);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (reg.OpenKey(key, false)) {
    installed = reg.ReadString(valueName);
    reg.CloseKey();
  }
  proposed = installed;
  if (proposed.empty() && reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion", false)) {
    std::string programFiles = reg.ReadString("ProgramFilesDir");
    // Makes sure there is one backslash between the folder and subFolder.
    if (programFiles.empty() || programFiles.back() != '\\') programFiles += '\\';
    proposed = programFiles + subFolder;
    reg.CloseKey();
  }
  if (!proposed.empty()) return;
  char windows[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  // The drive is the "X:" prefix of the Windows folder, or "C:" when there is none.
  std::string drive = n >= 2 && windows[1] == ':' ? std::string(windows, 2) : "C:";
  std::string base = drive + "\\Programmi\\";
  // The first of these folders that exists on that drive replaces the base set above.
  for (const char* candidate : {"\\Program Files (x86)\\", "\\Program Files\\"}) {
    DWORD attr = GetFileAttributesA((drive + candidate).c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
      base = drive + candidate;
      break;
    }
  }
  proposed = base + subFolder;
}

}  // namespace setuplib
