// Files dropped on a window, as its page learns of them.
//
// When a window's drop handling is on, the platform backend takes every drop itself; the
// web engine never sees one, so the page learns of a local path only through these events
// (or a dialog). Each event goes to the listeners of the window the drag is over:
//   "drag-enter"  payload null   a drag that carries files enters the window
//   "drag-leave"  payload null   that drag leaves the window without a drop
//   "drag-drop"   payload {"paths": [file…], "folders": [folder…]}
// When it is off, the window refuses drops and no event is sent.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"

namespace sealdrop::shell {

inline constexpr std::string_view kDragEnterEvent = "drag-enter";
inline constexpr std::string_view kDragLeaveEvent = "drag-leave";
inline constexpr std::string_view kDragDropEvent = "drag-drop";

struct DroppedPaths {
  std::vector<std::string> files;    // regular files (symbolic links followed)
  std::vector<std::string> folders;  // directories
};

// Sorts dropped local paths by what they name now, keeping their order. Paths that no
// longer exist, and anything that is neither a regular file nor a folder (devices, pipes,
// sockets), are left out.
DroppedPaths sort_dropped_paths(std::span<const std::string> paths);

// The "drag-drop" payload.
Json drop_payload(const DroppedPaths& dropped);

}  // namespace sealdrop::shell
