/*
 * Checks that a TaskPool finishes every submitted task, including move-only ones, before its
 * destructor returns, and that one worker keeps running after a task throws.
 */
#include "lib/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace sealdrop {
namespace {

TEST(TaskPool, RunsEveryQueuedTaskBeforeItEnds) {
  std::atomic<int> done = 0;
  {
    TaskPool pool(2);
    for (int i = 0; i < 100; ++i) {
      // Move-only state, as an invocation is.
      pool.submit([token = std::make_unique<int>(i), &done] { done += *token >= 0 ? 1 : 0; });
    }
  }
  EXPECT_EQ(done, 100);
}

TEST(TaskPool, AThrowingTaskDoesNotStopItsWorker) {
  std::atomic<int> done = 0;
  {
    TaskPool pool(1);
    pool.submit([] { throw std::runtime_error("task failed"); });
    pool.submit([&done] { ++done; });
  }
  // With a single worker, the second task can only run on the thread whose first task threw, so
  // done is 1 only if the exception did not end that worker.
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace sealdrop
