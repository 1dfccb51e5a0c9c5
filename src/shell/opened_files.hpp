// Files handed to the program by a launch: its own command line, or a later launch of it
// that passed them on to the running window.
//
// The page learns of them in two ways, in order and without a gap:
//   - it asks with "plugin:app|take_opened_files" once its listener is in place, and gets
//     every set that arrived before (a list, oldest first; empty when none);
//   - from then on, each new set comes as the event "files-opened" to that window.
// Each set: {"paths": [file…], "folders": [folder…], "missing": n}, absolute paths in the
// order given; `missing` counts the names that named nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop::shell {

inline constexpr std::string_view kFilesOpenedEvent = "files-opened";

// Sorts the absolute paths of one launch into the payload above. Devices, pipes and
// sockets are left out without counting as missing, as a drop leaves them out.
Json opened_files_payload(std::span<const std::string> paths);

}  // namespace sealdrop::shell
