// Threads that signals leave alone.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

#include "platform/result.hpp"

namespace sealdrop::platform {

// Starts `body` on a thread that takes no signals, so that a signal sent to
// the process reaches one of the others (and cuts short the wait it is in).
std::thread start_thread_without_signals(std::function<void()> body);

// Runs `body` on a thread of its own named `name`, with a stack of `stack_size` bytes
// whatever the environment asks for, and waits for it to end. Fails with the error the
// thread's creation met; `body` then never ran.
Result<void> run_on_thread(std::size_t stack_size, const char* name, std::function<void()> body);

}  // namespace sealdrop::platform
