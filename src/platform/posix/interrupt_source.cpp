#include "platform/interrupt_source.hpp"

#include <signal.h>

#include <cstddef>

#include "platform/console.hpp"

namespace sealdrop::platform {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

std::atomic<bool> stop_requested{false};
std::atomic<int> stopping_signal{0};

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previous[2];

extern "C" void request_stop(int signal_number) {
  if (stop_requested.load()) {
    // The second one: the program ends now, leaving the terminal as it found it.
    restore_hidden_input();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // taken as the handler returns
    return;
  }
  stopping_signal.store(signal_number);
  stop_requested.store(true);
}

}  // namespace

InterruptSource::InterruptSource() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  for (const int blocked : kSignals) sigaddset(&action.sa_mask, blocked);  // one at a time
  // No SA_RESTART: a blocked read fails with EINTR.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
}

InterruptSource::~InterruptSource() {
  for (std::size_t i = 0; i < 2; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
}

const std::atomic<bool>& InterruptSource::stop_flag() const {
  return stop_requested;
}

int InterruptSource::signal_number() const {
  return stopping_signal.load();
}

}  // namespace sealdrop::platform
