// Entry of the end-to-end test program: one app under one Xvfb for every scenario.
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
  testing::AddGlobalTestEnvironment(new HarnessEnvironment);
  return RUN_ALL_TESTS();
}
