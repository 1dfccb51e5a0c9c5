// Real key presses through the X server's test extension, as a keyboard gives them to
// the window under the pointer.
#pragma once

#include <X11/keysym.h>

#include <chrono>
#include <string_view>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {

class Keyboard {
 public:
  explicit Keyboard(Harness& harness) : harness_(harness) {}

  // Presses and releases the keys of printable ASCII text, with Shift where the keymap
  // wants it, `gap` apart. A zero gap sends them all before the app handles any of them.
  // False (and nothing sent) when a character has no key.
  bool type(std::string_view text, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // Presses and releases one key, given by its keysym (XK_Return, XK_BackSpace, ...).
  bool press(unsigned long keysym);

 private:
  Harness& harness_;
};

}  // namespace sealdrop::e2e
