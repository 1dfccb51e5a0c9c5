/*
 * Answers the page's "window" service calls on the GTK window of the WebWindow that sent them.
 * Each operation is looked up in turn: the drag request, then the actions, which are answered
 * before they run, then the queries, whose value is the answer. An operation none of them knows
 * returns false, so the host can try a later service of the same name or reject the call. Sizes
 * and positions are reported in device pixels, as GTK's logical values times the window's scale
 * factor.
 */
#include "shell/gtk/window_service.hpp"

#include <functional>
#include <map>
#include <string_view>

#include "shell/gtk/web_window.hpp"

namespace sealdrop::shell::gtk {
namespace {

class WindowService final : public Service {
 public:
  std::string_view name() const override { return "window"; }

  bool call(ServiceCall& call) override {
    // The host hands this platform's services its own windows only.
    auto& window = static_cast<WebWindow&>(call.window);
    GtkWindow* gtk = window.gtk_window();
    const WindowSettings& s = window.settings();
    const std::string& op = call.operation;

    // Drags from the last primary press the page received; with no such press the call is rejected
    // instead of resolved.
    if (op == "start_dragging") {
      if (window.begin_move_drag())
        call.responder.resolve(nullptr);
      else
        call.responder.reject("no primary button press to drag the window from");
      return true;
    }

    using Action = std::function<void()>;
    // Each action resolves with null even when its setting blocks it: "minimize" with minimizable
    // false answers success and leaves the window as it is.
    const std::map<std::string_view, Action> actions{
        {"minimize",
         [&] {
           if (s.minimizable) gtk_window_iconify(gtk);
         }},
        {"maximize",
         [&] {
           if (s.resizable && s.maximizable) gtk_window_maximize(gtk);
         }},
        {"unmaximize", [&] { gtk_window_unmaximize(gtk); }},
        {"internal_toggle_maximize", [&] { window.toggle_maximize(); }},
        // As the window manager's close: the page is asked first when it listens.
        {"close",
         [&] {
           if (s.closable) gtk_window_close(gtk);
         }},
        {"destroy",
         [&] {
           if (s.closable) window.destroy();
         }},
    };
    // The maps are rebuilt on every call, and their lambdas capture this call's locals by
    // reference, so they run only here, before call returns.
    if (const auto action = actions.find(op); action != actions.end()) {
      // The page is answered before the action runs, so the answer does not depend on what the
      // action does, e.g. a "destroy" that closes the window.
      call.responder.resolve(nullptr);
      action->second();
      return true;
    }

    // Before the widget has a GdkWindow the state is 0, so minimised, fullscreen and always-on-top
    // all read false.
    const auto state = [&] {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
      return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    };
    // At scale 2, a logical 800×600 window reports 1600×1200.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
    const auto size = [&](bool outer) {
      int width = 0, height = 0;
      // The outer size is the frame extents, decorations included; with no GdkWindow the frame
      // stays zeroed and the answer is 0×0.
      if (outer) {
        GdkRectangle frame{};
        if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk)))
          gdk_window_get_frame_extents(gdk, &frame);
        width = frame.width, height = frame.height;
      } else {
        gtk_window_get_size(gtk, &width, &height);
      }
      return Json{{"width", width * scale}, {"height", height * scale}};
    };
    // Serves both inner_position and outer_position, so the two answers are always the same point.
    const auto position = [&] {
      int x = 0, y = 0;
      gtk_window_get_position(gtk, &x, &y);
      return Json{{"x", x * scale}, {"y", y * scale}};
    };
    using Query = std::function<Json()>;
    const std::map<std::string_view, Query> queries{
        {"is_maximized", [&] { return Json(bool(gtk_window_is_maximized(gtk))); }},
        {"is_minimized", [&] { return Json((state() & GDK_WINDOW_STATE_ICONIFIED) != 0); }},
        {"is_fullscreen", [&] { return Json((state() & GDK_WINDOW_STATE_FULLSCREEN) != 0); }},
        {"is_always_on_top", [&] { return Json((state() & GDK_WINDOW_STATE_ABOVE) != 0); }},
        {"is_focused", [&] { return Json(bool(gtk_window_is_active(gtk))); }},
        {"is_decorated", [&] { return Json(bool(gtk_window_get_decorated(gtk))); }},
        {"is_resizable", [&] { return Json(bool(gtk_window_get_resizable(gtk))); }},
        {"is_visible", [&] { return Json(bool(gtk_widget_get_visible(GTK_WIDGET(gtk)))); }},
        {"is_enabled", [&] { return Json(bool(gtk_widget_get_sensitive(GTK_WIDGET(gtk)))); }},
        {"is_maximizable", [&] { return Json(s.resizable && s.maximizable); }},
        {"is_minimizable", [&] { return Json(s.minimizable); }},
        {"is_closable", [&] { return Json(s.closable); }},
        {"title", [&] { return Json(gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : ""); }},
        {"scale_factor", [&] { return Json(scale); }},
        {"inner_size", [&] { return size(false); }},
        {"outer_size", [&] { return size(true); }},
        {"inner_position", position},
        {"outer_position", position},
        {"theme",
         [&] {
           // Reads GTK's global dark-theme preference, not anything of this window; it stays FALSE
           // unless the setting is on.
           gboolean dark = FALSE;
           g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                        nullptr);
           return Json(dark ? "dark" : "light");
         }},
    };
    if (const auto query = queries.find(op); query != queries.end()) {
      call.responder.resolve(query->second());
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Service> make_window_service() {
  return std::make_unique<WindowService>();
}

}  // namespace sealdrop::shell::gtk
