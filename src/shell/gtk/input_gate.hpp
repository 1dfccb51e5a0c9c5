// A window's input in the order it was given, on GTK and WebKitGTK (see shell/input_order.hpp).
//
// WebKit sends a web view's key events and its pointer events to the web process in separate
// queues, so a click can overtake keys the page has not handled yet (and keys a click). The
// gate sits between GDK and GTK (the process's GDK event handler): it holds the window's
// pointer buttons, wheel turns and drops while keys sent to the page have not been handled,
// keys while button presses and releases have not, and whatever input follows a held one; it
// delivers them, in order, once they may go, and never later than `limit`.
//
// How it knows: it counts the key and button events that reach the web view from GDK (WebKit
// hands keys the page leaves unhandled back to GTK, which it does not count again), and a
// script in the page counts the trusted keydown and keyup, mousedown and mouseup events it
// handles and posts both counts to the script message handler `sealdropKeys`. Main thread
// only.
#pragma once

#include <chrono>
#include <cstdint>

#include <webkit2/webkit2.h>

#include "shell/input_order.hpp"

namespace sealdrop::shell::gtk {

class InputGate {
 public:
  // Call before the view loads its page: the counting script goes into `manager`.
  InputGate(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* manager,
            std::chrono::milliseconds limit);
  ~InputGate();
  InputGate(const InputGate&) = delete;
  InputGate& operator=(const InputGate&) = delete;

 private:
  static void dispatch(GdkEvent* event, gpointer);
  static InputGate* gate_for(GdkEvent* event);
  void offer(GdkEvent* event);
  void deliver(GdkEvent* event, std::uint64_t serial);
  void schedule_expiry();

  static gboolean on_key(GtkWidget*, GdkEventKey*, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_count(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  GtkWindow* window_;
  WebKitWebView* view_;
  WebKitUserContentManager* manager_;
  InputOrder order_;
  gulong key_press_ = 0, key_release_ = 0, button_press_ = 0, button_release_ = 0;
  gulong count_ = 0, load_ = 0;
  guint expiry_ = 0;
  std::uint64_t offered_ = 0;
  // The GDK event being delivered now: a key the view gets while it is set came from the
  // keyboard, not back from WebKit.
  GdkEvent* delivering_ = nullptr;
};

}  // namespace sealdrop::shell::gtk
