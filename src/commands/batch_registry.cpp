#include "commands/batch_registry.hpp"

#include <algorithm>

namespace sealdrop {

BatchRegistry::Ticket::Ticket(BatchRegistry& registry, const EventSink* window)
    : registry_(registry), window_(window) {
  std::lock_guard lock(registry_.mutex_);
  registry_.running_.push_back(this);
}

BatchRegistry::Ticket::~Ticket() {
  std::lock_guard lock(registry_.mutex_);
  std::erase(registry_.running_, this);
}

std::size_t BatchRegistry::cancel(const EventSink* window) {
  std::lock_guard lock(mutex_);
  std::size_t stopped = 0;
  for (Ticket* ticket : running_) {
    if (ticket->window_ != window) continue;
    if (!ticket->stop_.exchange(true, std::memory_order_relaxed)) ++stopped;
  }
  return stopped;
}

BatchRegistry& batch_registry() {
  // Never destroyed: batches on the pool's workers may outlive the exit of main.
  static BatchRegistry* const registry = new BatchRegistry;
  return *registry;
}

}  // namespace sealdrop
