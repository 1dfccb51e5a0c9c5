// Events a window sends its own page about the window itself.
//
//   - "maximized-changed" {"maximized": bool}: the window was maximised or restored, by the
//     page or by the window manager. The page asks "plugin:window|is_maximized" once its
//     listener is in place, and follows these events from then on.
//   - "close-requested" (null): something asked the window to close (the page's
//     "plugin:window|close" or the window manager). While the page listens to it, the window
//     stays open and the page decides: "plugin:window|destroy" closes it for good. A page
//     without a listener (not loaded yet, or gone) does not hold the window open.
#pragma once

#include <string_view>

namespace sealdrop::shell {

inline constexpr std::string_view kMaximizedChangedEvent = "maximized-changed";
inline constexpr std::string_view kCloseRequestedEvent = "close-requested";

}  // namespace sealdrop::shell
