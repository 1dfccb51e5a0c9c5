#include "shell/input_order.hpp"

#include <utility>

namespace sealdrop::shell {

void InputOrder::hold(Input input, Clock::time_point now, std::function<void()> deliver) {
  held_.push_back({input, now, std::move(deliver)});
  release(now);
}

void InputOrder::keys_handled(std::uint64_t count, Clock::time_point now) {
  if (count > handled_) handled_ = count;
  // The page saw more than the host sent (a count from a document being replaced, or keys
  // the host took for lost): what was sent has been handled.
  if (handled_ > sent_) sent_ = handled_;
  release(now);
}

void InputOrder::new_document(Clock::time_point now) {
  sent_ = 0;
  handled_ = 0;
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
    if (first.input == Input::click && keys_pending() > 0) {
      if (now - first.since < limit_) break;
      // The page has not answered for the whole limit: its count cannot be relied on (a
      // key it never saw, a page that hangs). Start afresh from what was sent.
      handled_ = sent_;
    }
    auto deliver = std::move(first.deliver);
    held_.pop_front();
    deliver();
  }
  releasing_ = false;
}

}  // namespace sealdrop::shell
