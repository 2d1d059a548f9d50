// Runs a test once with the CPU's crypto extensions and once with the
// portable code; the hardware run is skipped on a CPU without them.
#pragma once

#include <gtest/gtest.h>

#include "zip/crypto/HardwareCrypto.h"

namespace zip::testing {

enum class TPath { Portable, Hardware };

inline std::string PathName(const ::testing::TestParamInfo<TPath>& info) {
  return info.param == TPath::Hardware ? "Hardware" : "Portable";
}

class CryptoPathTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    SetHardwareCryptoAllowed(GetParam() == TPath::Hardware);
    if (GetParam() == TPath::Hardware && !HardwareAvailable())
      GTEST_SKIP() << "this CPU lacks the extension";
  }
  void TearDown() override { SetHardwareCryptoAllowed(true); }
  // Which extension the suite exercises (AES-NI or SHA); looked at with
  // hardware allowed.
  virtual bool HardwareAvailable() const = 0;
};

#define TAVIX_BOTH_PATHS(suite)                                                            \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Paths, suite,                                                                        \
      ::testing::Values(::zip::testing::TPath::Portable, ::zip::testing::TPath::Hardware), \
      ::zip::testing::PathName)

}  // namespace zip::testing
