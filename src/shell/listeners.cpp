/*
 * Records listener ids per event name; an event stays in the map only while it still has at least
 * one id.
 */
#include "shell/listeners.hpp"

#include <utility>

namespace sealdrop::shell {

std::int64_t ListenerRegistry::add(std::string event, std::int64_t id) {
  listeners_[std::move(event)].insert(id);
  return id;
}

void ListenerRegistry::remove(std::string_view event, std::int64_t id) {
  const auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(id);
  // Dropping the emptied set lets listens_to stay a plain key lookup.
  if (it->second.empty()) listeners_.erase(it);
}

bool ListenerRegistry::listens_to(std::string_view event) const {
  return listeners_.contains(event);
}

}  // namespace sealdrop::shell
