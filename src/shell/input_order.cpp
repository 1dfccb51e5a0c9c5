#include "shell/input_order.hpp"

#include <utility>

namespace sealdrop::shell {

void InputOrder::hold(Input input, Clock::time_point now, std::function<void()> deliver) {
  held_.push_back({input, now, std::move(deliver)});
  release(now);
}

void InputOrder::handled(std::uint64_t keys, std::uint64_t buttons, Clock::time_point now) {
  keys_.take(keys);
  buttons_.take(buttons);
  release(now);
}

void InputOrder::new_document(Clock::time_point now) {
  keys_ = {};
  buttons_ = {};
  release(now);
}

std::optional<InputOrder::Clock::time_point> InputOrder::next_deadline() const {
  if (held_.empty()) return std::nullopt;
  return held_.front().since + limit_;
}

void InputOrder::release(Clock::time_point now) {
  // Delivering may send a key (key_sent) or, through the toolkit, come back here: the outer
  // loop goes on with the queue as it then is.
  if (std::exchange(releasing_, true)) return;
  while (!held_.empty()) {
    Held& first = held_.front();
    if (waits_for_page(first.input)) {
      if (now - first.since < limit_) break;
      // The page has not answered for the whole limit: its counts cannot be relied on (an
      // event it never saw, a page that hangs). Start afresh from what was sent.
      keys_.handled = keys_.sent;
      buttons_.handled = buttons_.sent;
    }
    auto deliver = std::move(first.deliver);
    held_.pop_front();
    deliver();
  }
  releasing_ = false;
}

}  // namespace sealdrop::shell
