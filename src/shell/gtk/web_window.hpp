// One window with its web view, on GTK and WebKitGTK.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/gtk/drag_region.hpp"
#include "shell/gtk/drop_target.hpp"
#include "shell/gtk/first_frame.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/input_gate.hpp"
#include "shell/gtk/sealed_channel.hpp"
#include "shell/host.hpp"
#include "shell/host_window.hpp"

namespace sealdrop::shell::gtk {

// Main thread only.
class WebWindow final : public HostWindow {
 public:
  WebWindow(Host& host, const WindowSettings& settings);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  void* native_window() const override { return window_; }
  bool is_open() const override { return window_ != nullptr; }
  bool shows_embedded_page() const override;
  void evaluate(const std::string& script) override;
  void present() override;
  void set_title(const std::string& title) override;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  // Whether the window shows on the screen, its page painted (see FirstFrameGate).
  bool shown() const { return window_ != nullptr && (!first_frame_ || first_frame_->is_open()); }

  // Moves the window from the last primary press on the page.
  bool begin_move_drag();
  void toggle_maximize();
  // Closes the window without asking its page (see shell/window_events.hpp).
  void destroy();

  // Null while the window's drop handling is off (or the window is closed).
  DropTarget* drop_target() const { return drop_target_.get(); }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

  Host& host_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  Ref<WebKitUserContentManager> content_manager_;
  gulong message_handler_ = 0;
  std::unique_ptr<DragRegion> drag_region_;
  std::unique_ptr<DropTarget> drop_target_;
  std::unique_ptr<FirstFrameGate> first_frame_;
  std::unique_ptr<InputGate> input_gate_;
  // The route of the calls that carry a password; null where the extension is missing.
  std::unique_ptr<SealedChannel> sealed_;
};

}  // namespace sealdrop::shell::gtk
