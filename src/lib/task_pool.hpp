// Worker threads that run the file commands away from the event loop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sealdrop {

class TaskPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit TaskPool(std::size_t workers);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Runs what is queued, then joins the workers.
  ~TaskPool();

  // Queues `task`; it runs on the first free worker. Never blocks on a task.
  void submit(Task task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The process-wide pool: made on first use with one worker per core, and never
// torn down, so that closing the app does not wait for a running batch.
TaskPool& shared_task_pool();

}  // namespace sealdrop
