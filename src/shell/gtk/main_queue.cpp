#include "shell/gtk/main_queue.hpp"

#include <glib.h>

namespace sealdrop::shell::gtk {

void MainQueue::post(std::function<void()> task) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    schedule = !std::exchange(scheduled_, true);
  }
  if (!schedule) return;
  // One idle source drains everything queued so far; it keeps the queue alive.
  g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain,
                  new std::shared_ptr<MainQueue>(shared_from_this()),
                  [](void* keep) { delete static_cast<std::shared_ptr<MainQueue>*>(keep); });
}

int MainQueue::drain(void* data) {
  MainQueue& self = **static_cast<std::shared_ptr<MainQueue>*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self.mutex_);
    batch.swap(self.tasks_);
    self.scheduled_ = false;
  }
  for (auto& task : batch) {
    try {
      task();
    } catch (...) {
      // A task must not unwind into GLib; it has nothing left to report to.
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace sealdrop::shell::gtk
