// What a selected folder holds, for the selection list: its files, their
// total size and its subfolders, by the walk a batch would make.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// path -> {"files", "bytes", "folders"}; a missing path or one that is no
// folder is rejected with the system's error (step "open").
void folder_summary(Invocation& invocation);

}  // namespace sealdrop::commands
