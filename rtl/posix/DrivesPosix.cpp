// Drives on POSIX. A drive root is a mount point: QueryDriveType and
// QueryVolumeLabel take the folder a file system is mounted on ("/media/usb",
// written with either slash); any other path, a drive-letter root included,
// is no root. The kind comes from the block device behind the mount: "sr*"
// devices are CD-ROM drives; a device whose "removable" flag in
// /sys/dev/block is set (the flag of the whole disk for a partition) is a
// removable drive; network file systems are remote, tmpfs/ramfs RAM disks,
// anything else fixed. The label is the name under /dev/disk/by-label that
// leads to the mount's device.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rtl/posix/DrivesPosix.h"

namespace rtl {

namespace {

struct MountEntry {
  std::string Device;  // "major:minor"
  std::string FsType;
  std::string Source;
};

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Undoes the octal escapes (\040 for a space) of /proc/self/mountinfo.
std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Undoes the \xNN escapes udev puts in /dev/disk/by-label names.
std::string UnescapeUdevName(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "\\x") == 0 && i + 3 < s.size() &&
        s.find_first_not_of("0123456789abcdefABCDEF", i + 2) >= i + 4) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The mount whose mount point is root (the last one, which hides earlier ones).
bool FindMount(const std::string& root, const std::string& mountInfo, MountEntry& mount) {
  std::string path = ToSystemPath(root);
  if (path.empty()) return false;
  std::string wanted = RealPath(path);
  if (wanted.empty()) return false;
  std::ifstream info(mountInfo);
  std::string line;
  bool found = false;
  while (std::getline(info, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super
    std::istringstream fields(line);
    std::string id, parent, device, fsRoot, mountPoint, field;
    fields >> id >> parent >> device >> fsRoot >> mountPoint;
    if (UnescapeMountField(mountPoint) != wanted) continue;
    while (fields >> field && field != "-") {
    }
    MountEntry entry{device, "", ""};
    fields >> entry.FsType >> entry.Source;
    entry.Source = UnescapeMountField(entry.Source);
    mount = entry;
    found = true;
  }
  return found;
}

std::string ReadFirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

namespace posix {

TDriveType QueryDriveType(const std::string& root, const TSystemFiles& files) {
  MountEntry mount;
  if (!FindMount(root, files.MountInfo, mount)) return dtNoRootDir;
  std::string sysDevice = files.BlockDevices + mount.Device;
  std::string devicePath = RealPath(sysDevice);
  if (devicePath.empty()) {  // no block device behind it
    const std::string& t = mount.FsType;
    if (t.rfind("nfs", 0) == 0 || t == "cifs" || t == "smb3" || t == "fuse.sshfs") return dtRemote;
    if (t == "tmpfs" || t == "ramfs") return dtRamDisk;
    return dtFixed;
  }
  if (devicePath.substr(devicePath.rfind('/') + 1).rfind("sr", 0) == 0) return dtCDROM;
  std::string removable = ReadFirstLine(sysDevice + "/removable");
  if (removable.empty()) removable = ReadFirstLine(devicePath + "/../removable");  // a partition
  return removable == "1" ? dtRemovable : dtFixed;
}

bool QueryVolumeLabel(const std::string& root, std::string& label, const TSystemFiles& files) {
  MountEntry mount;
  if (!FindMount(root, files.MountInfo, mount)) return false;
  label.clear();
  // Only a device file can carry a label ("proc", "tmpfs" and the like name none).
  std::string device = mount.Source.rfind('/', 0) == 0 ? RealPath(mount.Source) : std::string();
  if (device.empty()) return true;
  const std::string& folder = files.Labels;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return true;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.' && RealPath(folder + entry->d_name) == device) {
      label = UnescapeUdevName(entry->d_name);
      break;
    }
  }
  ::closedir(dir);
  return true;
}

}  // namespace posix

TDriveType QueryDriveType(const std::string& root) {
  return posix::QueryDriveType(root, posix::TSystemFiles{});
}

}  // namespace rtl
