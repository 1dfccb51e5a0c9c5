// The host's main thread on GLib: runs tasks on the main loop, in the order they were
// posted, from any thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/main_thread.hpp"

namespace sealdrop::shell::gtk {

class MainQueue final : public MainThread, public std::enable_shared_from_this<MainQueue> {
 public:
  static std::shared_ptr<MainQueue> create() { return std::shared_ptr<MainQueue>(new MainQueue); }

  // Any thread. Tasks run on the default main context, first posted first run.
  void post(std::function<void()> task) override;

 private:
  MainQueue() = default;
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
};

}  // namespace sealdrop::shell::gtk
