// The engine suite links its own volume label lookup in place of the
// system's (StagedDriveLabel.cpp), because a test cannot label a drive: while
// a TStagedDriveLabel lives, every drive carries its label; otherwise no
// drive has volume information.
#pragma once

#include <string>
#include <vector>

namespace enginetest {

struct TStagedDriveLabel {
  explicit TStagedDriveLabel(std::string label = "");
  ~TStagedDriveLabel();
  TStagedDriveLabel(const TStagedDriveLabel&) = delete;
  TStagedDriveLabel& operator=(const TStagedDriveLabel&) = delete;

  std::string Label;               // what every drive reports
  std::vector<std::string> Roots;  // the roots whose label was asked, in order
};

}  // namespace enginetest
