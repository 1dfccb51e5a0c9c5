// Stopping a window's batches from the page.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// Stops the batches of the calling window, answers how many. It takes no
// arguments, so any payload will do.
void cancel_batches(Invocation& invocation);

}  // namespace sealdrop::commands
