// Where the host's work runs: the platform's main loop, reachable from any thread.
#pragma once

#include <functional>

namespace sealdrop::shell {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Any thread. The task runs on the main thread, after the tasks posted before it.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace sealdrop::shell
