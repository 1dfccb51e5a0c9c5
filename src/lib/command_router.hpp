// The one handler of the page's invocations: eight commands, matched exactly.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop {

class CommandRouter {
 public:
  // True when the name is one of the eight: the invocation has then been moved
  // from (the byte-array commands, cancel_batches and resolve_conflict have answered, a file
  // command's task has been queued on the shared pool). False for any other name, with the
  // invocation untouched; the caller answers "Command {} not found".
  bool handle(Invocation& invocation);
};

}  // namespace sealdrop
