// Keeps a window's input in the order it was given. A web engine may carry key presses and
// pointer input to its page on separate paths: on a busy machine a click can reach the page
// before keys typed ahead of it, and the keys then land in whatever the click focused. So a
// click (a button press or release, a wheel turn, a drop) waits here while keys given to
// the page before it have not been handled yet, and input that comes after a waiting one
// waits behind it. Nothing waits longer than the limit, however busy or silent the page.
//
// The platform side says when a key has been sent to the page (`key_sent`) and hands over
// the page's own count of the keys it has handled (`keys_handled`). No toolkit, one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace sealdrop::shell {

class InputOrder {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Input {
    key,    // a key press or release: waits for the button events before it
    click,  // a pointer button, a wheel turn, a drop: waits for the key events before it
    other,  // anything else the pointer does: never waits for keys, only keeps its place
  };

  explicit InputOrder(std::chrono::milliseconds limit) : limit_(limit) {}

  // Delivers `deliver` now, or holds it until what comes before it has gone and the events
  // of the other kind sent before it have been handled.
  void offer(Input input, Clock::time_point now, std::function<void()> deliver) {
    if (must_wait(input))
      hold(input, now, std::move(deliver));
    else
      deliver();
  }
  // Whether `input`, given now, would be held (the caller may then keep a copy of it).
  bool must_wait(Input input) const {
    return !held_.empty() || releasing_ || waits_for_page(input);
  }
  // Holds input that must wait.
  void hold(Input input, Clock::time_point now, std::function<void()> deliver);
  // A key event, or a pointer button's press or release, has gone to the page.
  void key_sent() { ++keys_.sent; }
  void button_sent() { ++buttons_.sent; }
  // The page's counts of the key and button events it has handled since its document started.
  void handled(std::uint64_t keys, std::uint64_t buttons, Clock::time_point now);
  // A new document: it counts from zero, and nothing waits for keys of the one before.
  void new_document(Clock::time_point now);
  // Delivers what has waited its limit (and what follows it, as far as it may go).
  void expire(Clock::time_point now) { release(now); }

  // When the first input held reaches its limit; none when nothing is held.
  std::optional<Clock::time_point> next_deadline() const;
  std::size_t held() const { return held_.size(); }
  // Events sent to the page that it has not handled yet, as far as the host knows.
  std::uint64_t keys_pending() const { return keys_.pending(); }
  std::uint64_t buttons_pending() const { return buttons_.pending(); }

 private:
  struct Tally {
    std::uint64_t sent = 0;
    std::uint64_t handled = 0;
    std::uint64_t pending() const { return sent > handled ? sent - handled : 0; }
    void take(std::uint64_t count) {
      if (count > handled) handled = count;
      // The page saw more than the host sent (a count from a document being replaced, or
      // events the host took for lost): what was sent has been handled.
      if (handled > sent) sent = handled;
    }
  };

  struct Held {
    Input input;
    Clock::time_point since;
    std::function<void()> deliver;
  };

  void release(Clock::time_point now);
  bool waits_for_page(Input input) const {
    return (input == Input::click && keys_pending() > 0) ||
           (input == Input::key && buttons_pending() > 0);
  }

  std::chrono::milliseconds limit_;
  std::deque<Held> held_;
  Tally keys_;
  Tally buttons_;
  bool releasing_ = false;
};

}  // namespace sealdrop::shell
