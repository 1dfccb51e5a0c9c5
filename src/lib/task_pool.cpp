/*
 * Runs tasks on fixed worker threads that take from one FIFO queue: submit pushes under the mutex
 * and wakes one worker, which pops under the lock but runs the task outside it.
 */
#include "lib/task_pool.hpp"

#include <algorithm>

namespace sealdrop {

TaskPool::TaskPool(std::size_t workers) {
  workers_.reserve(workers);
  // A count of zero, which hardware_concurrency may return, still gets one worker.
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    workers_.emplace_back([this] { work(); });
  }
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The queue is empty here only when stopping, so queued tasks drain first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // A task answers its own call; nothing it throws may end the worker.
    }
  }
}

TaskPool& shared_task_pool() {
  static TaskPool* const pool = new TaskPool(std::thread::hardware_concurrency());
  return *pool;
}

}  // namespace sealdrop
