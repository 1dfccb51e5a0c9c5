// An in-process harness for end-to-end scenarios: the real shell, page and router under a
// private Xvfb, with the file dialog replaced by answers the scenario queues.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "bridge/invocation.hpp"
#include "shell/app.hpp"

namespace sealdrop::e2e {

using namespace std::chrono_literals;

// What a piece of page script came to: the value it returned or the value it threw.
struct JsResult {
  bool ok = false;
  Json value;
};

// A position on the virtual screen, in pixels.
struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Xvfb on a free display number, stopped when destroyed.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A window manager (openbox) on the harness's display, stopped when destroyed. Without one
// nothing maximises, and only the program itself can move or resize a window.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  pid_t pid_ = -1;
};

struct HarnessOptions {
  bool window_manager = false;
  // The real file dialogs instead of answers queued by the scenario.
  bool native_dialogs = false;
  // Hold the program's name in the session bus, as the program does, so that a later
  // launch of the real program hands its files to this window. Off, the harness stays out
  // of whatever session bus there is.
  bool single_instance = false;
  // The files the app starts with, as if given on its command line.
  std::vector<std::string> files = {};
  // Wait until the page has loaded and the window shows it before the scenario starts. Off,
  // the scenario starts while the page is still loading and the window is not yet on screen.
  bool wait_for_page = true;
};

// The dialog service's stand-in: answers "open" with the queued values, in order.
struct ScriptedDialogs {
  std::deque<Json> answers;
  std::vector<Json> requests;  // the options of every "open" call
};

class Harness {
 public:
  // Starts Xvfb and builds the app; the page starts loading (and, unless the options say
  // otherwise, has loaded and shows when this returns).
  Harness() : Harness(HarnessOptions{}) {}
  explicit Harness(HarnessOptions options);
  ~Harness();

  // Runs `body` as an async function in the page and waits for it to settle.
  JsResult eval_js(const std::string& body, std::chrono::milliseconds timeout = 10s);
  // Calls window.__SEALDROP__.invoke(command, args) from the page.
  JsResult invoke(const std::string& command, const Json& args = Json::object());
  // Polls a page expression until it is truthy.
  bool wait_for(const std::string& js_condition, std::chrono::milliseconds timeout = 10s);
  // Runs the main loop for a while.
  void pump(std::chrono::milliseconds duration);

  void queue_dialog_answer(Json answer) { dialogs_->answers.push_back(std::move(answer)); }
  const std::vector<Json>& dialog_requests() const { return dialogs_->requests; }

  // Saves what the window shows as PNG.
  bool snapshot(const std::filesystem::path& path);

  // Resizes the main window and waits until the page has taken the new size.
  bool resize(int width, int height);
  // Loads the page afresh (every state of the last scenario gone) and waits until it shows.
  bool reload_page(std::chrono::milliseconds timeout = 20s);
  // The centre of the first element matching the CSS selector, on the screen; none when it
  // is not shown or something else covers its centre.
  std::optional<ScreenPoint> screen_point_of(const std::string& selector);
  // The main window's top left corner on the screen.
  ScreenPoint window_origin();

  shell::Application& app() { return *app_; }

 private:
  VirtualDisplay display_;
  std::unique_ptr<WindowManager> window_manager_;
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  std::optional<shell::Application> app_;
};

// The harness shared by every scenario of the test program (GTK starts once per process),
// made with the options set before its first use.
Harness& harness();
void set_harness_options(HarnessOptions options);
// Closes the app and stops Xvfb; the test program calls it once at the end.
void stop_harness();

}  // namespace sealdrop::e2e
