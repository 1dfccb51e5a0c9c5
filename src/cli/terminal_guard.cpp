#include "cli/terminal_guard.hpp"

#include <signal.h>

#include <atomic>
#include <cstddef>

namespace sealdrop::cli {
namespace {

static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

// The guarded descriptor (-1: none) and what to put back on it. `saved` is written before
// the descriptor is published and read only after it has been seen.
std::atomic<int> guarded_fd{-1};
termios saved_settings{};

// The signals whose default action ends the program, less SIGINT and SIGTERM (see the
// header) and the ones the kernel sends for a fault of the program itself.
constexpr int kEndingSignals[] = {SIGHUP,  SIGQUIT, SIGABRT, SIGPIPE,   SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr std::size_t kCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previous[kCount];

extern "C" void restore_then_end(int signal_number) {
  restore_guarded_terminal();
  // SA_RESETHAND has put the default action back; the signal, blocked while this runs,
  // takes it as the handler returns.
  ::raise(signal_number);
}

}  // namespace

void restore_guarded_terminal() noexcept {
  const int fd = guarded_fd.load(std::memory_order_acquire);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &saved_settings);
}

TerminalGuard::TerminalGuard(int fd, const termios& saved) {
  saved_settings = saved;
  guarded_fd.store(fd, std::memory_order_release);
  struct sigaction action {};
  action.sa_handler = restore_then_end;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

TerminalGuard::~TerminalGuard() {
  for (std::size_t i = 0; i < kCount; ++i) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
  guarded_fd.store(-1, std::memory_order_release);
}

}  // namespace sealdrop::cli
