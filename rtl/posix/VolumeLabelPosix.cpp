// The volume label lookup, alone in its unit: a test program that cannot
// label a drive links its own definition instead (see FileSystem.h).
#include "rtl/posix/DrivesPosix.h"

namespace rtl {

bool QueryVolumeLabel(const std::string& root, std::string& label) {
  return posix::QueryVolumeLabel(root, label, posix::TSystemFiles{});
}

}  // namespace rtl
