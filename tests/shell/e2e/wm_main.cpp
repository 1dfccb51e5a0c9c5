// Entry of the window-manager scenarios: the app under its own Xvfb with openbox running,
// and with the real file dialogs.
#include <gtest/gtest.h>

#include "e2e/harness.hpp"

namespace {
class HarnessEnvironment final : public testing::Environment {
 public:
  void TearDown() override { sealdrop::e2e::stop_harness(); }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  sealdrop::e2e::set_harness_options({.window_manager = true, .native_dialogs = true});
  testing::AddGlobalTestEnvironment(new HarnessEnvironment);
  return RUN_ALL_TESTS();
}
