#include "shell/gtk/first_frame.hpp"

#include <memory>
#include <utility>

namespace sealdrop::shell::gtk {
namespace {

struct RegionDeleter {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

}  // namespace

FirstFrameGate::FirstFrameGate(GtkWindow* window, WebKitWebView* view,
                               std::chrono::milliseconds limit)
    : window_(window), view_(view), cancellable_(Ref<GCancellable>::adopt(g_cancellable_new())) {
  const std::unique_ptr<cairo_region_t, RegionDeleter> nothing(cairo_region_create());
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), nothing.get());
  load_handler_ =
      g_signal_connect(view_, "load-changed", G_CALLBACK(&FirstFrameGate::on_load_changed), this);
  limit_timer_ = g_timeout_add(
      guint(limit.count()),
      [](gpointer self) {
        auto& gate = *static_cast<FirstFrameGate*>(self);
        gate.limit_timer_ = 0;
        gate.open();
        return G_SOURCE_REMOVE;
      },
      this);
}

FirstFrameGate::~FirstFrameGate() {
  g_cancellable_cancel(cancellable_.get());
  if (limit_timer_) g_source_remove(limit_timer_);
  if (load_handler_) g_signal_handler_disconnect(view_, load_handler_);
}

void FirstFrameGate::open() {
  if (std::exchange(open_, true)) return;
  if (limit_timer_) g_source_remove(std::exchange(limit_timer_, 0));
  if (load_handler_) g_signal_handler_disconnect(view_, std::exchange(load_handler_, 0));
  gtk_widget_shape_combine_region(GTK_WIDGET(window_), nullptr);
}

void FirstFrameGate::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // From the moment the document exists, not once it has loaded: a page may show its first
  // screen long before its scripts have loaded and run.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& gate = *static_cast<FirstFrameGate*>(self);
  // The page may still be empty: its parser or its script puts the content in later. Once
  // something shows (a text, an image) and two more animation frames have come, the first
  // of them has been painted.
  static constexpr char kFirstContent[] =
      "const frame = () => new Promise((done) => requestAnimationFrame(done));\n"
      "const shows = () => document.body && (document.body.innerText.trim() !== '' ||\n"
      "    document.body.querySelector('img, svg, canvas, video') !== null);\n"
      "while (!shows()) await frame();\n"
      "await frame();\n"
      "await frame();";
  webkit_web_view_call_async_javascript_function(view, kFirstContent, -1, nullptr, nullptr, nullptr,
                                                 gate.cancellable_.get(), &FirstFrameGate::on_frame,
                                                 self);
}

void FirstFrameGate::on_frame(GObject* view, GAsyncResult* result, gpointer self) {
  GError* raw = nullptr;
  auto value = Ref<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
  const GErrorPtr error(raw);
  // Cancelled: the gate is gone. A script that failed leaves the opening to the time limit.
  if (error) return;
  static_cast<FirstFrameGate*>(self)->open();
}

}  // namespace sealdrop::shell::gtk
