/*
 * Passes the calling window to the registry's cancel and answers with the count of batches newly
 * asked to stop.
 */
#include "commands/cancel_cmd.hpp"

#include "commands/batch_registry.hpp"
#include "commands/guarded.hpp"

namespace sealdrop::commands {

void cancel_batches(Invocation& invocation) {
  run_guarded(invocation, [&] {
    invocation.responder.resolve(batch_registry().cancel(invocation.window.get()));
  });
}

}  // namespace sealdrop::commands
