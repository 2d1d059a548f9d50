// Drive queries of the POSIX half over a given set of system files, so that a
// test can stage a mount table, block devices and labels of its own.
#pragma once

#include <string>

#include "rtl/FileSystem.h"

namespace rtl::posix {

struct TSystemFiles {
  std::string MountInfo = "/proc/self/mountinfo";
  std::string BlockDevices = "/sys/dev/block/";  // entries named major:minor
  std::string Labels = "/dev/disk/by-label/";    // links named after labels
};

TDriveType QueryDriveType(const std::string& root, const TSystemFiles& files);
bool QueryVolumeLabel(const std::string& root, std::string& label, const TSystemFiles& files);

}  // namespace rtl::posix
