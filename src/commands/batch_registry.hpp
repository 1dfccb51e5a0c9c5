// The batches running now, by the window that started them, so that a window
// can stop its own: cancel_batches sets their stop flags. When the process is
// about to end, every batch is stopped and waited for, so that none is cut off
// with a staged file in its output folder.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "bridge/invocation.hpp"

namespace sealdrop {

class BatchRegistry {
 public:
  // One running batch: registered while it lives. Its window is only compared,
  // never used, so a ticket may outlive the sink it names.
  class Ticket {
   public:
    Ticket(BatchRegistry& registry, const EventSink* window);
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

    const std::atomic<bool>& stop_flag() const { return stop_; }

   private:
    friend class BatchRegistry;
    BatchRegistry& registry_;
    const EventSink* window_;
    std::atomic<bool> stop_{false};
  };

  // Asks every batch of `window` to stop; answers how many had not been asked
  // before (0 when none runs).
  std::size_t cancel(const EventSink* window);

  // Asks every running batch to stop, and every batch that starts from now on
  // to stop before its first file.
  void stop_all();
  // Waits until no batch is running (each has dropped its staged output by
  // then), for at most `timeout`. True when none is left.
  bool wait_until_idle(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<Ticket*> running_;
  bool stopping_all_ = false;
};

// The process-wide registry, as long-lived as the task pool that runs batches.
BatchRegistry& batch_registry();

}  // namespace sealdrop
