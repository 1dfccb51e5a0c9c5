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

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"

namespace sealdrop::shell {

inline constexpr std::string_view kFilesOpenedEvent = "files-opened";

// Sorts the absolute paths of one launch into the payload above. Devices, pipes and
// sockets are left out without counting as missing, as a drop leaves them out.
Json opened_files_payload(std::span<const std::string> paths);

// The sets on their way to the page of the first window, in the order they arrived.
class OpenedFilesQueue {
 public:
  // One set has arrived. Returned when it goes to the page now, as the event: the page has
  // taken the queue and listens. Otherwise it waits in the queue and nothing is returned.
  std::optional<Json> arrive(Json payload, bool page_listens);
  // The sets queued so far, oldest first (an array); from now on the page gets events.
  Json take();
  // The page is being replaced: later sets wait until the new one takes the queue.
  void page_replaced() { page_takes_ = false; }

 private:
  std::vector<Json> queued_;
  bool page_takes_ = false;
};

}  // namespace sealdrop::shell
