/*
 * Runs code on other threads. One function starts a std::thread with every signal blocked. The
 * other runs a body on a named pthread with a chosen stack size and joins it before returning.
 */
#include "platform/threads.hpp"

#include <pthread.h>
#include <signal.h>

namespace sealdrop::platform {

std::thread start_thread_without_signals(std::function<void()> body) {
  // The new thread inherits the mask of the one that starts it.
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::thread thread;
  try {
    thread = std::thread(std::move(body));
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

namespace {

extern "C" void* run_body(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread(std::size_t stack_size, const char* name, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread;
  // Passing &body works because the join below keeps it alive until the thread ends.
  const int error = pthread_create(&thread, &attributes, run_body, &body);
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(error);
  pthread_setname_np(thread, name);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace sealdrop::platform
