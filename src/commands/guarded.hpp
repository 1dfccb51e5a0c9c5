// Runs a command body so that nothing it throws escapes the task or the
// router: the call is rejected with the reason instead. Then wipes the strings
// left in its arguments, where the password stays if an error came before the
// command read it.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "bridge/invocation.hpp"
#include "bridge/message.hpp"
#include "utils/codes.hpp"

namespace sealdrop {

template <typename Body>
void run_guarded(Invocation& invocation, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    invocation.responder.reject(Coded(Code::out_of_memory));
  } catch (const std::exception& error) {
    invocation.responder.reject(with_text(Code::internal, error.what()));
  } catch (...) {
    invocation.responder.reject(with_text(Code::internal, "internal error"));
  }
  wipe_strings(invocation.args);
}

}  // namespace sealdrop
