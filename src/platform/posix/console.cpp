#include "platform/console.hpp"

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <optional>

#include "platform/posix/errors.hpp"

namespace sealdrop::platform {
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
  restore_hidden_input();
  // SA_RESETHAND has put the default action back; the signal, blocked while this runs,
  // takes it as the handler returns.
  ::raise(signal_number);
}

// While it lives, a signal that would end the program first restores `saved` on `fd`.
class TerminalGuard {
 public:
  TerminalGuard(int fd, const termios& saved) {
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
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() {
    for (std::size_t i = 0; i < kCount; ++i) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    guarded_fd.store(-1, std::memory_order_release);
  }
};

}  // namespace

void restore_hidden_input() noexcept {
  const int fd = guarded_fd.load(std::memory_order_acquire);
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &saved_settings);
}

struct HiddenInput::State {
  explicit State(int fd_in) : fd(fd_in) {
    if (::tcgetattr(fd, &saved) != 0) {
      error = last_error();
      return;
    }
    guard.emplace(fd, saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    if (!active) error = last_error();
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (active) ::tcsetattr(fd, TCSAFLUSH, &saved);
  }

  int fd;
  termios saved{};
  bool active = false;
  int error = 0;
  std::optional<TerminalGuard> guard;  // goes after the settings are back
};

HiddenInput::HiddenInput(int fd) : state_(std::make_unique<State>(fd)) {}

HiddenInput::~HiddenInput() = default;

bool HiddenInput::active() const {
  return state_->active;
}

int HiddenInput::error() const {
  return state_->error;
}

}  // namespace sealdrop::platform
