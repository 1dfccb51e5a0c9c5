/*
 * GTK versions of the "event", "window" and "app" services, working against a Core and the calling
 * WebWindow. Event mirrors the neutral service but keeps listeners on the WebWindow itself; app
 * answers only identity, shell_version and take_opened_files. The window service builds per-call
 * tables that map operation names to actions, which resolve null, and to queries, which resolve
 * with a JSON value; start_dragging is handled first because only it can fail. Every service casts
 * call.window to WebWindow, so calls must come from this backend's windows.
 */
#include "shell/gtk/builtin_services.hpp"

#include <functional>
#include <map>

#include "shell/gtk/core.hpp"

namespace sealdrop::shell::gtk {
namespace {

// Event names as the page may use them: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    // g_ascii_isalnum tests ASCII only, whatever the locale.
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::string string_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return {};
  return args[key].get<std::string>();
}

class EventService final : public Service {
 public:
  explicit EventService(Core& core) : core_(core) {}
  std::string_view name() const override { return "event"; }

  bool call(ServiceCall& call) override {
    // The cast relies on each window handed to these services being a WebWindow.
    auto& window = static_cast<WebWindow&>(call.window);
    const std::string event = string_arg(call.args, "event");
    if (!valid_event_name(event)) {
      call.responder.reject("invalid event name \"" + event + "\"");
      return true;
    }
    if (call.operation == "listen" || call.operation == "unlisten") {
      const char* key = call.operation == "listen" ? "handler" : "eventId";
      // Only integer JSON numbers are accepted as listener ids; the key is "handler" for listen
      // and "eventId" for unlisten.
      if (!call.args.contains(key) || !call.args[key].is_number_integer()) {
        call.responder.reject(std::string("missing listener id \"") + key + "\"");
        return true;
      }
      const auto id = call.args[key].get<std::int64_t>();
      if (call.operation == "listen")
        call.responder.resolve(window.add_listener(event, id));
      else {
        window.remove_listener(event, id);
        call.responder.resolve(nullptr);
      }
      return true;
    }
    const Json payload = call.args.value("payload", Json());
    if (call.operation == "emit") {
      core_.emit(event, payload);
    } else if (call.operation == "emit_to") {
      // A bare string is the label itself; an object gives its "label" string; anything else gives
      // an empty label.
      const Json& target = call.args.value("target", Json());
      const std::string label =
          target.is_string() ? target.get<std::string>() : string_arg(target, "label");
      core_.emit_to(label, event, payload);
    } else {
      // Reached only after the event name was accepted, so an unknown operation is passed on
      // without an answer.
      return false;
    }
    call.responder.resolve(nullptr);
    return true;
  }

 private:
  Core& core_;
};

class WindowService final : public Service {
 public:
  std::string_view name() const override { return "window"; }

  bool call(ServiceCall& call) override {
    auto& window = static_cast<WebWindow&>(call.window);
    GtkWindow* gtk = window.gtk_window();
    const WindowSettings& s = window.settings();
    const std::string& op = call.operation;

    if (op == "start_dragging") {
      // Rejected when the window has no primary-button press to start the move from.
      if (window.begin_move_drag())
        call.responder.resolve(nullptr);
      else
        call.responder.reject("no primary button press to drag the window from");
      return true;
    }

    using Action = std::function<void()>;
    // The tables are rebuilt on each call, and their lambdas capture locals by reference, so they
    // are valid only during this call.
    const std::map<std::string_view, Action> actions{
        {"minimize",
         [&] {
           // A gated action whose setting is off does nothing, yet the call still resolves null.
           if (s.minimizable) gtk_window_iconify(gtk);
         }},
        {"maximize",
         [&] {
           // Maximizing needs both resizable and maximizable, the same pair that is_maximizable
           // reports.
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
    if (const auto action = actions.find(op); action != actions.end()) {
      // The answer is resolved before the action runs, so it is sent before close or destroy acts
      // on the window.
      call.responder.resolve(nullptr);
      action->second();
      return true;
    }

    const auto state = [&] {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
      // A window with no GdkWindow yet reports a state of 0, so is_minimized, is_fullscreen and
      // is_always_on_top all answer false.
      return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    };
    // GTK sizes and positions are in logical pixels; multiplying by the scale factor gives device
    // pixels. Example: an 800×600 window at scale 2 reports 1600×1200.
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
    const auto size = [&](bool outer) {
      int width = 0, height = 0;
      if (outer) {
        // Outer size comes from the frame extents, which include decorations; it stays 0×0 when
        // the window has no GdkWindow.
        GdkRectangle frame{};
        if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk)))
          gdk_window_get_frame_extents(gdk, &frame);
        width = frame.width, height = frame.height;
      } else {
        gtk_window_get_size(gtk, &width, &height);
      }
      return Json{{"width", width * scale}, {"height", height * scale}};
    };
    // inner_position and outer_position share this lambda, so both report the same
    // gtk_window_get_position point.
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
           gboolean dark = FALSE;
           // This reads GTK's prefer-dark setting; "light" means only that the setting is off.
           g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                        nullptr);
           return Json(dark ? "dark" : "light");
         }},
    };
    if (const auto query = queries.find(op); query != queries.end()) {
      call.responder.resolve(query->second());
      return true;
    }
    // Unknown operations fall through here without an answer.
    return false;
  }
};

class AppService final : public Service {
 public:
  // settings_ refers to the Core's own settings, so the Core must outlive this service.
  explicit AppService(Core& core) : core_(core), settings_(core.settings()) {}
  std::string_view name() const override { return "app"; }

  bool call(ServiceCall& call) override {
    if (call.operation == "take_opened_files")
      call.responder.resolve(core_.take_opened_files());
    else if (call.operation == "name")
      call.responder.resolve(settings_.product_name);
    else if (call.operation == "version")
      call.responder.resolve(settings_.version);
    else if (call.operation == "identifier")
      call.responder.resolve(settings_.identifier);
    else if (call.operation == "shell_version")
      call.responder.resolve(std::to_string(webkit_get_major_version()) + "." +
                             std::to_string(webkit_get_minor_version()) + "." +
                             std::to_string(webkit_get_micro_version()));
    else
      return false;
    return true;
  }

 private:
  Core& core_;
  const AppSettings& settings_;
};

}  // namespace

std::unique_ptr<Service> make_event_service(Core& core) {
  return std::make_unique<EventService>(core);
}
std::unique_ptr<Service> make_window_service() {
  return std::make_unique<WindowService>();
}
std::unique_ptr<Service> make_app_service(Core& core) {
  return std::make_unique<AppService>(core);
}

}  // namespace sealdrop::shell::gtk
