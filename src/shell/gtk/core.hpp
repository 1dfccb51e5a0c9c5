// The GTK application: its windows, the bridge's dispatch point and event delivery.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/app.hpp"
#include "shell/gtk/drag_region.hpp"
#include "shell/gtk/drop_target.hpp"
#include "shell/gtk/first_frame.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_queue.hpp"

namespace sealdrop::shell::gtk {

class Core;

// One window with its web view. Main thread only.
class WebWindow final : public Window {
 public:
  WebWindow(Core& core, const WindowSettings& settings);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::string_view label() const override { return settings_.label; }
  void* native_window() const override { return window_; }

  const WindowSettings& settings() const { return settings_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool open() const { return window_ != nullptr; }
  // Whether the window shows on the screen, its page painted (see FirstFrameGate).
  bool shown() const { return window_ != nullptr && (!first_frame_ || first_frame_->is_open()); }

  // Whether the page now shown was served from the embedded assets.
  bool shows_embedded_page() const;
  // Whether a message carries the key that only the bridge in the top frame holds.
  bool is_frame_key(std::string_view key) const;

  std::int64_t add_listener(std::string event, std::int64_t id);
  void remove_listener(const std::string& event, std::int64_t id);
  bool listens_to(std::string_view event) const;
  // Runs a script in the page; dropped once the window is closed.
  void evaluate(const std::string& script);

  // Moves the window from the last primary press on the page.
  bool begin_move_drag();
  void toggle_maximize();
  // Closes the window without asking its page (see shell/window_events.hpp).
  void destroy();

  // What the command layer knows of this window.
  const std::shared_ptr<EventSink>& event_sink() const { return sink_; }
  void set_event_sink(std::shared_ptr<EventSink> sink) { sink_ = std::move(sink); }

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

  Core& core_;
  WindowSettings settings_;
  std::string frame_key_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  Ref<WebKitUserContentManager> content_manager_;
  gulong message_handler_ = 0;
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
  std::unique_ptr<DragRegion> drag_region_;
  std::unique_ptr<DropTarget> drop_target_;
  std::unique_ptr<FirstFrameGate> first_frame_;
  std::shared_ptr<EventSink> sink_;
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(AppSettings settings, std::vector<std::unique_ptr<Service>> services,
       InvocationHandler handler);
  ~Core();

  // Claims the program's name in the user's session, unless another instance holds it
  // (true) or the settings ask for none. With no session bus the program runs on its own.
  bool register_instance();
  // In an instance that is not the first: hands the files to the first one (or, with none,
  // asks it to raise its window) and waits until the request has left.
  void hand_over(std::span<const std::string> paths);

  std::expected<void, std::string> create_windows();
  int run();

  // Files given by a launch, this one's or a later one's: raises the window and queues
  // them for its page, or sends them as an event once the page has taken the queue.
  void files_opened(std::span<const std::string> paths);
  // The sets queued so far, oldest first; from now on the page gets events instead.
  Json take_opened_files();
  // The window's page is being replaced: later sets queue until the new one asks.
  void page_loading(WebWindow& window);

  // Any thread.
  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view label, std::string_view event, const Json& payload);

  // The single entry point of the bridge: one message from a window's page, with the frame
  // key it came with.
  void dispatch(WebWindow& window, std::string_view frame_key, std::string_view message,
                Responder responder);

  void window_destroyed(WebWindow& window);

  const AppSettings& settings() const { return settings_; }
  const std::shared_ptr<MainQueue>& queue() const { return queue_; }
  WebWindow* find_window(std::string_view label) const;

 private:
  void deliver(const std::string& label, const std::string& event, const std::string& payload);
  void call_service(WebWindow& window, const std::string& command, Json args, Responder responder);
  WebWindow* first_window() const;
  static void on_open(GApplication*, GFile** files, gint count, gchar* hint, gpointer self);
  static void on_activate(GApplication*, gpointer self);

  AppSettings settings_;
  std::vector<std::unique_ptr<Service>> services_;  // built-in ones first
  InvocationHandler handler_;
  std::shared_ptr<MainQueue> queue_ = MainQueue::create();
  std::vector<std::unique_ptr<WebWindow>> windows_;
  GMainLoop* loop_ = nullptr;
  // Holds the program's name in the session bus; delivers later launches' files.
  Ref<GtkApplication> application_;
  std::vector<Json> opened_queue_;
  bool page_takes_opened_ = false;  // the page has taken the queue: send events
};

}  // namespace sealdrop::shell::gtk

namespace sealdrop::shell {
class Application::Impl {
 public:
  std::shared_ptr<gtk::Core> core;
  bool handed_over = false;  // the files went to the instance already running
  std::function<void()> before_exit;
};
}  // namespace sealdrop::shell
