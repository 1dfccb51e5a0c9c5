// The application on GTK: the program's name in the user's session (one running instance),
// the main loop, and the windows the host creates. The neutral host does the rest.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "shell/app.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/host.hpp"

namespace sealdrop::shell::gtk {

// Main thread only.
class App {
 public:
  explicit App(std::shared_ptr<Host> host);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Claims the program's name in the user's session, unless another instance holds it
  // (true) or the settings ask for none. With no session bus the program runs on its own.
  bool register_instance();
  // In an instance that is not the first: hands the files to the first one (or, with none,
  // asks it to raise its window) and waits until the request has left.
  void hand_over(std::span<const std::string> paths);

  std::expected<void, std::string> create_windows();
  // Runs the main loop until the last window has closed.
  int run();

  Host& host() const { return *host_; }
  // The open window with the label, or null.
  WebWindow* find_window(std::string_view label) const;

 private:
  static void on_open(GApplication*, GFile** files, gint count, gchar* hint, gpointer self);
  static void on_activate(GApplication*, gpointer self);

  MainLoopRef loop_;
  // Holds the program's name in the session bus; delivers later launches' files.
  Ref<GtkApplication> application_;
  std::shared_ptr<Host> host_;  // last: its windows close before the loop goes
};

// The web engine's version, as "major.minor.micro".
std::string web_engine_version();

}  // namespace sealdrop::shell::gtk

namespace sealdrop::shell {
class Application::Impl {
 public:
  std::unique_ptr<gtk::App> app;
  bool handed_over = false;  // the files went to the instance already running
  std::function<void()> before_exit;
};
}  // namespace sealdrop::shell
