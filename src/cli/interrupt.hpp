// Ctrl-C and SIGTERM as a request to stop: the running batch ends its current file
// without an output and reports the rest as cancelled. A second signal ends the process
// at once, for a job stuck in a system call.
#pragma once

#include <atomic>

namespace sealdrop::cli {

class InterruptWatch {
 public:
  // Installs the handlers; the previous ones come back when the watch goes.
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch();

  // From here on a system call the signal lands in is restarted rather than failed with
  // EINTR, so that the file jobs read and write as usual and poll the flag instead. Until
  // then (the password prompt) a blocked read wakes up.
  void restart_interrupted_calls();

  // Set from the signal handler; what a batch polls between chunks.
  const std::atomic<bool>& stop_flag() const;
  // The signal that asked to stop, or 0.
  int signal_number() const;
};

}  // namespace sealdrop::cli
