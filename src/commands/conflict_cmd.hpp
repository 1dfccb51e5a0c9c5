// The page's answer to a batch's question about an existing file.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// id, choice ("replace" | "keepBoth" | "skip"), applyToRest -> null; rejected
// when no question of that id waits for the calling window. Answered at once,
// on the calling thread: the batches waiting for it may hold every worker.
void resolve_conflict(Invocation& invocation);

}  // namespace sealdrop::commands
