// Resize handles for a window without a native frame, which gets none from the window
// manager: a few pixels along each edge and at each corner that show the matching resize
// cursor and hand a press to the window manager's resize from that edge.
#pragma once

#include <gtk/gtk.h>

namespace sealdrop::shell::gtk {

// How wide the grip along an edge is, and how far a corner's grip reaches along each side.
inline constexpr int kEdgeGrip = 4;
inline constexpr int kCornerGrip = 10;

// Wraps `content` in an overlay carrying the grips and returns the overlay, for the caller
// to add to `window`. The grips step aside while the window is maximised, tiled or full
// screen, where a resize from an edge means nothing.
GtkWidget* wrap_with_resize_grips(GtkWindow* window, GtkWidget* content);

}  // namespace sealdrop::shell::gtk
