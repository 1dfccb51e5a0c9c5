/*
 * Tracks running batches as raw Ticket pointers under one mutex. Each ticket enrolls itself on
 * construction and leaves on destruction, waking any waiter once the list is empty; cancel and
 * stop_all only set flags through the list.
 */
#include "commands/batch_registry.hpp"

#include <algorithm>

namespace sealdrop {

BatchRegistry::Ticket::Ticket(BatchRegistry& registry, const EventSink* window)
    : registry_(registry), window_(window) {
  std::lock_guard lock(registry_.mutex_);
  // A batch started after stop_all is flagged before its first file.
  if (registry_.stopping_all_) stop_.store(true, std::memory_order_relaxed);
  registry_.running_.push_back(this);
}

BatchRegistry::Ticket::~Ticket() {
  std::lock_guard lock(registry_.mutex_);
  std::erase(registry_.running_, this);
  if (registry_.running_.empty()) registry_.idle_.notify_all();
}

std::size_t BatchRegistry::cancel(const EventSink* window) {
  std::lock_guard lock(mutex_);
  std::size_t stopped = 0;
  for (Ticket* ticket : running_) {
    if (ticket->window_ != window) continue;
    // exchange returns the old value, so two cancels in a row answer, say, 2 and then 0.
    if (!ticket->stop_.exchange(true, std::memory_order_relaxed)) ++stopped;
  }
  return stopped;
}

void BatchRegistry::stop_all() {
  std::lock_guard lock(mutex_);
  stopping_all_ = true;
  for (Ticket* ticket : running_) ticket->stop_.store(true, std::memory_order_relaxed);
}

bool BatchRegistry::wait_until_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return running_.empty(); });
}

BatchRegistry& batch_registry() {
  // Never destroyed: batches on the pool's workers may outlive the exit of main.
  static BatchRegistry* const registry = new BatchRegistry;
  return *registry;
}

}  // namespace sealdrop
