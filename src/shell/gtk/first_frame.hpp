// Keeps a window out of sight until its page has painted a first frame. Without a
// compositor an unpainted window shows as a flat grey or black rectangle until the page
// paints (about a second at start-up, longer on a busy machine). The window is mapped as
// usual, so the web engine lays out and paints as it would on screen (a hidden page gets no
// frames at all), but with an empty shape: the screen shows none of it until the gate opens.
// The view never changes parents: a web view moved between windows stays unpainted.
#pragma once

#include <chrono>

#include <webkit2/webkit2.h>

#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell::gtk {

class FirstFrameGate {
 public:
  // Call before the window is shown. It shows in full once the page's document has painted
  // some content (loaded or not), or when `limit` has passed, whichever comes first.
  FirstFrameGate(GtkWindow* window, WebKitWebView* view, std::chrono::milliseconds limit);
  ~FirstFrameGate();
  FirstFrameGate(const FirstFrameGate&) = delete;
  FirstFrameGate& operator=(const FirstFrameGate&) = delete;

  // Whether the window now shows in full.
  bool is_open() const { return open_; }

 private:
  void open();
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_frame(GObject* view, GAsyncResult* result, gpointer self);

  GtkWindow* window_;
  WebKitWebView* view_;
  Ref<GCancellable> cancellable_;
  guint limit_timer_ = 0;
  gulong load_handler_ = 0;
  bool open_ = false;
};

}  // namespace sealdrop::shell::gtk
