// Entry of the end-to-end test programs: one app under one Xvfb for every scenario. The
// window-manager program (SEALDROP_E2E_WINDOW_MANAGER) also runs openbox in that display
// and uses the real file dialogs.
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
#ifdef SEALDROP_E2E_WINDOW_MANAGER
  sealdrop::e2e::HarnessOptions options;
  options.window_manager = true;
  options.native_dialogs = true;
  sealdrop::e2e::set_harness_options(options);
#endif
  testing::AddGlobalTestEnvironment(new HarnessEnvironment);
  return RUN_ALL_TESTS();
}
