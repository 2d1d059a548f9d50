// COM and the application object once for the whole suite; no windows.
#include <gtest/gtest.h>

#include "rtl/Forms.h"

namespace {
class HeadlessApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    rtl::Application().Headless = true;
    rtl::Application().Initialize();
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HeadlessApplication);
}  // namespace
