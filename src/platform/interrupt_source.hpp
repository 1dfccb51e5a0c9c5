// Ctrl-C and SIGTERM as a request to stop: the running batch ends its current file
// without an output and reports the rest as cancelled. System calls are not restarted, so
// that a prompt or a stream waiting for input wakes up and looks at the flag. A second
// signal ends the process at once, for a job stuck in a system call, with the terminal
// restored should a prompt have changed it.
#pragma once

#include <atomic>

namespace sealdrop::platform {

class InterruptSource {
 public:
  // Installs the handlers; the previous ones come back when the source goes.
  InterruptSource();
  InterruptSource(const InterruptSource&) = delete;
  InterruptSource& operator=(const InterruptSource&) = delete;
  ~InterruptSource();

  // Set from the signal handler; what a batch polls between chunks.
  const std::atomic<bool>& stop_flag() const;
  // The signal that asked to stop, or 0.
  int signal_number() const;
};

}  // namespace sealdrop::platform
