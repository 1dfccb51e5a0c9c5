// The one handler of the page's invocations: seven commands, matched exactly.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop {

class CommandRouter {
 public:
  // True when the name is one of the seven: the invocation has then been moved
  // from (the byte-array commands and cancel_batches have answered, a file
  // command's task has been queued on the shared pool). False for any other name, with the
  // invocation untouched; the caller answers "Command {} not found".
  bool handle(Invocation& invocation);
};

}  // namespace sealdrop
