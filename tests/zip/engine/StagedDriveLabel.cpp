/*
 * Test replacement for rtl::QueryVolumeLabel: while one TStagedDriveLabel exists, every query
 * reports its label and records the root asked about.
 */
#include "tests/zip/engine/StagedDriveLabel.h"

#include <stdexcept>

#include "rtl/FileSystem.h"

namespace enginetest {

namespace {
// The one staged label; at most one may exist at a time.
TStagedDriveLabel* Staged = nullptr;
}  // namespace

TStagedDriveLabel::TStagedDriveLabel(std::string label) : Label(std::move(label)) {
  // A second live instance would make the lookup ambiguous, so construction fails instead.
  if (Staged) throw std::logic_error("a drive label is staged already");
  Staged = this;
}

TStagedDriveLabel::~TStagedDriveLabel() {
  Staged = nullptr;
}

}  // namespace enginetest

// Returns false with label untouched when nothing is staged; otherwise appends root to Roots and
// reports the staged Label.
bool rtl::QueryVolumeLabel(const std::string& root, std::string& label) {
  using enginetest::Staged;
  if (!Staged) return false;
  Staged->Roots.push_back(root);
  label = Staged->Label;
  return true;
}
