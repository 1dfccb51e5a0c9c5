// The terminal a password is typed on.
#pragma once

#include <memory>

namespace sealdrop::platform {

// The terminal at `fd` with echo off for as long as it lives; the typed line
// end is still shown. While echo is off, a signal that would end the program
// (Ctrl-\, a hang-up, an alarm...) first turns it back on, then ends the
// program as that signal does; signals the program ignores stay ignored.
// SIGINT and SIGTERM are the InterruptSource's: a first one asks the prompt to
// stop, which restores the terminal itself; a second one ends the program
// through restore_hidden_input(). One at a time.
class HiddenInput {
 public:
  explicit HiddenInput(int fd);
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;
  ~HiddenInput();

  // False when the terminal could not be switched; error() then tells why (an errno value).
  bool active() const;
  int error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Puts back the settings a living HiddenInput changed; nothing without one.
// Safe in a signal handler.
void restore_hidden_input() noexcept;

}  // namespace sealdrop::platform
