// Real pointer input through the X server's test extension: the events a mouse would
// give, with the X server's own hit testing, grabs and drag-and-drop protocol.
#pragma once

#include <chrono>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {

class Pointer {
 public:
  explicit Pointer(Harness& harness) : harness_(harness) {}

  // Each step runs the main loop for `settle` afterwards, so the events are handled.
  void move_to(ScreenPoint to, std::chrono::milliseconds settle = std::chrono::milliseconds(30));
  // Moves in small steps, as a hand would (drags need the intermediate positions).
  void glide_to(ScreenPoint to, int steps = 8);
  void press(std::chrono::milliseconds settle = std::chrono::milliseconds(30));
  void release(std::chrono::milliseconds settle = std::chrono::milliseconds(30));
  void click(ScreenPoint at);
  // Turns the wheel by `notches` where the pointer is: down when positive, up when negative.
  void wheel(int notches, std::chrono::milliseconds settle = std::chrono::milliseconds(30));

 private:
  Harness& harness_;
  ScreenPoint at_{};
};

}  // namespace sealdrop::e2e
