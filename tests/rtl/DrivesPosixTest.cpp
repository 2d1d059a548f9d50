// Drive kinds and labels from a staged mount table, block devices and labels.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "rtl/posix/DrivesPosix.h"
#include "tests/rtl/ScratchFolder.h"

namespace {

using tavix_test::ScratchFolder;

// Stages a small system under a scratch folder for the drive queries. It holds mount point
// folders, device files, a block tree with removable flags, links named by device number, a label
// folder and a mountinfo file. The files field points the queries at these instead of the real
// system files.
class StagedSystem : public testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    // The scratch path is resolved first, so the mount points written into mountinfo are canonical
    // system paths.
    ASSERT_TRUE(::realpath(rtl::ToSystemPath(dir.Path).c_str(), buf));
    base = std::string(buf) + "/";
    for (const char* folder :
         {"mnt/my usb", "mnt/cd", "mnt/disk", "mnt/net", "mnt/ram", "dev", "sys/block/sdb/sdb1",
          "sys/block/sda/sda1", "sys/block/sr0", "sys/dev/block", "labels"}) {
      std::string path = base + folder;
      // ForceDirectories takes backslash paths, so slashes are turned around.
      std::replace(path.begin(), path.end(), '/', '\\');
      ASSERT_TRUE(rtl::ForceDirectories(path)) << path;
    }
    Write("sys/block/sdb/removable", "1\n");
    Write("sys/block/sda/removable", "0\n");
    Write("sys/block/sr0/removable", "1\n");
    for (const char* device : {"dev/sdb1", "dev/sda1", "dev/sr0"}) Write(device, "");
    // Links named major:minor lead from a device number to its block entry. For sdb1 the entry is
    // a partition folder below its disk, which holds the removable flag.
    Link("../../block/sdb/sdb1", "sys/dev/block/8:17");
    Link("../../block/sda/sda1", "sys/dev/block/8:1");
    Link("../../block/sr0", "sys/dev/block/11:0");
    // Label links point at the device. The escaped \x20 in the name is read back as a space,
    // giving "BACKUP 002".
    Link("../dev/sdb1", "labels/BACKUP\\x20002");
    Link("../dev/sda1", "labels/SYSTEM");
    // The first line for "my usb" is hidden by the later one.
    Write("mountinfo", "30 1 8:1 / " + base + "mnt/my\\040usb rw - ext4 " + base + "dev/sda1 rw\n" +
                           "31 1 8:17 / " + base + "mnt/my\\040usb rw,nosuid shared:5 - vfat " +
                           base + "dev/sdb1 rw\n" + "32 1 11:0 / " + base + "mnt/cd ro - iso9660 " +
                           base + "dev/sr0 ro\n" + "33 1 8:1 / " + base + "mnt/disk rw - ext4 " +
                           base + "dev/sda1 rw\n" + "34 1 0:50 / " + base +
                           "mnt/net rw - nfs4 server:/export rw\n" + "35 1 0:51 / " + base +
                           "mnt/ram rw - tmpfs tmpfs rw\n");
    // BlockDevices and Labels end in '/' because entry names are appended to them.
    files.MountInfo = base + "mountinfo";
    files.BlockDevices = base + "sys/dev/block/";
    files.Labels = base + "labels/";
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(base + name) << text;
  }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), (base + name).c_str()), 0) << name;
  }

  ScratchFolder dir;
  std::string base;  // the folder as a resolved system path, ending in '/'
  rtl::posix::TSystemFiles files;
};

TEST_F(StagedSystem, KindsAndLabelsOfMountPoints) {
  struct Case {
    const char* root;
    rtl::TDriveType type;
    const char* label;
  } cases[] = {
      {"mnt\\my usb\\", rtl::dtRemovable, "BACKUP 002"},  // a partition of a removable disk
      {"mnt\\cd", rtl::dtCDROM, ""},
      {"mnt\\disk", rtl::dtFixed, "SYSTEM"},
      {"mnt\\net", rtl::dtRemote, ""},
      {"mnt\\ram", rtl::dtRamDisk, ""},
  };
  // The types follow the mountinfo entries. vfat on a partition of a removable disk gives
  // removable, iso9660 gives CD-ROM, ext4 on a non-removable disk gives fixed, nfs4 gives remote
  // and tmpfs gives ram disk. Only devices with a label link get a label; the others read as empty
  // but still succeed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(rtl::posix::QueryDriveType(dir / c.root, files), c.type);
    // The label starts non-empty, so each successful query must overwrite it.
    std::string label = "unchanged";
    EXPECT_TRUE(rtl::posix::QueryVolumeLabel(dir / c.root, label, files));
    EXPECT_EQ(label, c.label);
  }
}

TEST_F(StagedSystem, FoldersThatAreNoMountPointAreNoRoots) {
  std::string label = "unchanged";
  // None of these is a root: mnt itself is not a mount point, a folder below a mount point is not
  // one either, and a drive letter path names nothing here.
  for (const std::string& root : {dir / "mnt", dir / "mnt\\disk\\below", std::string("C:\\")}) {
    SCOPED_TRACE(root);
    EXPECT_EQ(rtl::posix::QueryDriveType(root, files), rtl::dtNoRootDir);
    EXPECT_FALSE(rtl::posix::QueryVolumeLabel(root, label, files));
  }
  // Failed queries leave the label untouched.
  EXPECT_EQ(label, "unchanged");
}

}  // namespace
#endif
