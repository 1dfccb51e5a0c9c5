// The terminal's settings put back however the program ends while a prompt has changed them.
#pragma once

#include <termios.h>

namespace sealdrop::cli {

// While it lives, a signal that would end the program (Ctrl-\, a hang-up, an alarm...)
// first restores `saved` on `fd`, then ends the program as that signal does. Signals the
// program ignores stay ignored. SIGINT and SIGTERM are InterruptWatch's: a first one asks
// the prompt to stop, which restores the terminal itself; a second one ends the program
// through restore_guarded_terminal(). One guard at a time.
class TerminalGuard {
 public:
  TerminalGuard(int fd, const termios& saved);
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard();
};

// Puts back the settings a living guard holds; nothing without one. Safe in a signal handler.
void restore_guarded_terminal() noexcept;

}  // namespace sealdrop::cli
