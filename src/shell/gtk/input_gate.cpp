#include "shell/gtk/input_gate.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/origin.hpp"

namespace sealdrop::shell::gtk {
namespace {

constexpr char kCountHandler[] = "sealdropKeys";

// Counts the key and pointer button events the page handles, from before its own scripts run: a
// listener on the window in the capturing phase comes first, and none of the page's can stop it.
// The event's whole handling (its default action, the input event, the framework's update) runs in
// the same task, before the web process takes the next input from the host.
constexpr char kCountScript[] = R"JS((() => {
  const channel = window.webkit.messageHandlers.sealdropKeys;
  const handled = [0, 0];
  const count = (kind) => (event) => {
    if (!event.isTrusted) return;
    handled[kind] += 1;
    channel.postMessage(handled);
  };
  for (const type of ['keydown', 'keyup']) window.addEventListener(type, count(0), true);
  for (const type of ['mousedown', 'mouseup']) window.addEventListener(type, count(1), true);
})();)JS";

using UserScriptRef = Ref<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>;

// The windows with a gate; the GDK event handler is ours while there is one.
std::vector<InputGate*>& gates() {
  static std::vector<InputGate*> all;
  return all;
}

std::optional<InputOrder::Input> input_of(const GdkEvent* event) {
  using enum InputOrder::Input;
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: return key;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_DROP_START:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END: return click;
    case GDK_MOTION_NOTIFY:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_PROXIMITY_IN:
    case GDK_PROXIMITY_OUT:
    case GDK_DRAG_ENTER:
    case GDK_DRAG_LEAVE:
    case GDK_DRAG_MOTION:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_CANCEL:
    case GDK_TOUCHPAD_SWIPE:
    case GDK_TOUCHPAD_PINCH: return other;
    default: return std::nullopt;
  }
}

}  // namespace

InputGate::InputGate(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* manager,
                     std::chrono::milliseconds limit)
    : window_(window), view_(view), manager_(manager), order_(limit) {
  const std::string allow = std::string(kAssetScheme) + "://*/*";
  const char* const allow_list[] = {allow.c_str(), nullptr};
  const auto script = UserScriptRef::adopt(
      webkit_user_script_new(kCountScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(manager_, script.get());
  webkit_user_content_manager_register_script_message_handler(manager_, kCountHandler);
  count_ =
      g_signal_connect(manager_, (std::string("script-message-received::") + kCountHandler).c_str(),
                       G_CALLBACK(&InputGate::on_count), this);
  // Before WebKit's own handlers, which take every key they are given.
  key_press_ = g_signal_connect(view_, "key-press-event", G_CALLBACK(&InputGate::on_key), this);
  key_release_ = g_signal_connect(view_, "key-release-event", G_CALLBACK(&InputGate::on_key), this);
  button_press_ =
      g_signal_connect(view_, "button-press-event", G_CALLBACK(&InputGate::on_button), this);
  button_release_ =
      g_signal_connect(view_, "button-release-event", G_CALLBACK(&InputGate::on_button), this);
  load_ = g_signal_connect(view_, "load-changed", G_CALLBACK(&InputGate::on_load_changed), this);

  if (gates().empty()) gdk_event_handler_set(&InputGate::dispatch, nullptr, nullptr);
  gates().push_back(this);
}

InputGate::~InputGate() {
  std::erase(gates(), this);
  if (gates().empty())
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                          nullptr);
  if (expiry_) g_source_remove(expiry_);
  g_signal_handler_disconnect(manager_, count_);
  webkit_user_content_manager_unregister_script_message_handler(manager_, kCountHandler);
  g_signal_handler_disconnect(view_, key_press_);
  g_signal_handler_disconnect(view_, key_release_);
  g_signal_handler_disconnect(view_, button_press_);
  g_signal_handler_disconnect(view_, button_release_);
  g_signal_handler_disconnect(view_, load_);
  // What is still held goes nowhere: its window is closing.
}

void InputGate::dispatch(GdkEvent* event, gpointer) {
  if (InputGate* gate = gate_for(event))
    gate->offer(event);
  else
    gtk_main_do_event(event);
}

InputGate* InputGate::gate_for(GdkEvent* event) {
  if (!input_of(event) || !event->any.window) return nullptr;
  GdkWindow* toplevel = gdk_window_get_toplevel(event->any.window);
  for (InputGate* gate : gates())
    if (gtk_widget_get_window(GTK_WIDGET(gate->window_)) == toplevel) return gate;
  return nullptr;
}

void InputGate::offer(GdkEvent* event) {
  const InputOrder::Input input = *input_of(event);
  // Numbered as it comes, so that a debug log shows the order it goes in.
  const std::uint64_t serial = ++offered_;
  if (!order_.must_wait(input)) {
    deliver(event, serial);
    return;
  }
  g_debug("input %llu (GDK event type %d) held: %llu keys and %llu buttons not handled yet",
          static_cast<unsigned long long>(serial), int(event->type),
          static_cast<unsigned long long>(order_.keys_pending()),
          static_cast<unsigned long long>(order_.buttons_pending()));
  // Held, the event outlives GDK's own: the gate keeps a copy until it goes.
  std::shared_ptr<GdkEvent> copy(gdk_event_copy(event), gdk_event_free);
  order_.hold(input, InputOrder::Clock::now(),
              [this, copy, serial] { deliver(copy.get(), serial); });
  schedule_expiry();
}

void InputGate::deliver(GdkEvent* event, std::uint64_t serial) {
  g_debug("input %llu (GDK event type %d) delivered", static_cast<unsigned long long>(serial),
          int(event->type));
  GdkEvent* outer = std::exchange(delivering_, event);
  gtk_main_do_event(event);
  delivering_ = outer;
}

void InputGate::schedule_expiry() {
  if (expiry_) g_source_remove(std::exchange(expiry_, 0));
  const auto deadline = order_.next_deadline();
  if (!deadline) return;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - InputOrder::Clock::now());
  expiry_ = g_timeout_add(
      guint(std::max<std::int64_t>(left.count(), 0)),
      [](gpointer self) {
        auto& gate = *static_cast<InputGate*>(self);
        gate.expiry_ = 0;
        if (gate.order_.keys_pending() > 0)
          g_debug("input waited its limit with %llu key events not handled by the page",
                  static_cast<unsigned long long>(gate.order_.keys_pending()));
        else if (gate.order_.buttons_pending() > 0)
          g_debug("a key waited its limit with %llu button events not handled by the page",
                  static_cast<unsigned long long>(gate.order_.buttons_pending()));
        gate.order_.expire(InputOrder::Clock::now());
        gate.schedule_expiry();
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean InputGate::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& self = *static_cast<InputGate*>(data);
  // A key WebKit hands back (the page left it unhandled) comes through GTK once more, but
  // not from GDK: it was counted when it came.
  if (self.delivering_ == reinterpret_cast<GdkEvent*>(event)) self.order_.key_sent();
  return FALSE;
}

gboolean InputGate::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& self = *static_cast<InputGate*>(data);
  // The page sees one mousedown for each press; the toolkit's double-click events are extra.
  if (self.delivering_ == reinterpret_cast<GdkEvent*>(event) &&
      (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE))
    self.order_.button_sent();
  return FALSE;
}

void InputGate::on_count(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& self = *static_cast<InputGate*>(data);
  // [keys, buttons]
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_array(value)) return;
  std::uint64_t counts[2] = {};
  for (guint i = 0; i < 2; ++i) {
    auto item = Ref<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, i));
    if (!jsc_value_is_number(item.get())) return;
    const double count = jsc_value_to_double(item.get());
    if (!(count >= 0) || !std::isfinite(count)) return;
    counts[i] = std::uint64_t(count);
  }
  self.order_.handled(counts[0], counts[1], InputOrder::Clock::now());
  self.schedule_expiry();
}

void InputGate::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& self = *static_cast<InputGate*>(data);
  self.order_.new_document(InputOrder::Clock::now());
  self.schedule_expiry();
}

}  // namespace sealdrop::shell::gtk
