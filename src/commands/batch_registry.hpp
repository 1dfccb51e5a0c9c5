// The batches running now, by the window that started them, so that a window
// can stop its own: cancel_batches sets their stop flags.
#pragma once

#include <atomic>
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

 private:
  std::mutex mutex_;
  std::vector<Ticket*> running_;
};

// The process-wide registry, as long-lived as the task pool that runs batches.
BatchRegistry& batch_registry();

}  // namespace sealdrop
