// The GTK objects behind an application's window, for in-process test harnesses.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/app.hpp"

namespace sealdrop::shell::gtk {

// Null when no open window has the label.
WebKitWebView* web_view(Application& app, std::string_view label);
GtkWindow* gtk_window(Application& app, std::string_view label);
// Whether the window is on the screen with its page painted: until then it lets every click
// through to what lies beneath.
bool window_shown(Application& app, std::string_view label);

// A drag of files over the window without a pointer, through the same steps its drop
// handling takes for a real one; `uri_list` is the dragged text/uri-list. False when no open
// window has the label or its drop handling is off.
bool simulate_drag_enter(Application& app, std::string_view label);
bool simulate_drag_leave(Application& app, std::string_view label);
bool simulate_drop(Application& app, std::string_view label, std::string_view uri_list);

}  // namespace sealdrop::shell::gtk
