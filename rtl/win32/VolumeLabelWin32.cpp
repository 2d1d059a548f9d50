// The volume label lookup, alone in its unit: a test program that cannot
// label a drive links its own definition instead (see FileSystem.h).
#include <windows.h>

#include "rtl/FileSystem.h"

namespace rtl {

bool QueryVolumeLabel(const std::string& root, std::string& label) {
  char name[MAX_PATH + 1];
  if (!GetVolumeInformationA(root.c_str(), name, sizeof name, nullptr, nullptr, nullptr, nullptr,
                             0))
    return false;
  label = name;
  return true;
}

}  // namespace rtl
