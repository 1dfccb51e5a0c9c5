/*
 * Looks up an application's window by its label through the application's implementation, then
 * either hands out that window's GTK objects or drives its drop target directly. Every function
 * returns null or false when no window has the label, and the three drag functions also when the
 * window has no drop target.
 */
#include "shell/gtk/native.hpp"

#include "shell/gtk/application.hpp"

namespace sealdrop::shell::gtk {
namespace {

WebWindow* find_window(Application& app, std::string_view label) {
  return app.impl().app->find_window(label);
}

DropTarget* drop_target(Application& app, std::string_view label) {
  WebWindow* window = find_window(app, label);
  return window ? window->drop_target() : nullptr;
}

}  // namespace

WebKitWebView* web_view(Application& app, std::string_view label) {
  WebWindow* window = find_window(app, label);
  return window ? window->web_view() : nullptr;
}

GtkWindow* gtk_window(Application& app, std::string_view label) {
  WebWindow* window = find_window(app, label);
  return window ? window->gtk_window() : nullptr;
}

bool window_shown(Application& app, std::string_view label) {
  WebWindow* window = find_window(app, label);
  return window && window->shown();
}

// The result says only whether a drop target was there, not what enter, leave or drop did with the
// drag.
bool simulate_drag_enter(Application& app, std::string_view label) {
  DropTarget* target = drop_target(app, label);
  if (target) target->enter();
  return target != nullptr;
}

bool simulate_drag_leave(Application& app, std::string_view label) {
  DropTarget* target = drop_target(app, label);
  if (target) target->leave();
  return target != nullptr;
}

bool simulate_drop(Application& app, std::string_view label, std::string_view uri_list) {
  DropTarget* target = drop_target(app, label);
  if (target) target->drop(uri_list);
  return target != nullptr;
}

}  // namespace sealdrop::shell::gtk
