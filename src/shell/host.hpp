// The platform-neutral host: the windows' registry, the bridge's one dispatch point (frame
// check, permission check, service routing, the command handler and the "not found"
// answer), event delivery and the files launches opened. The platform creates the windows,
// runs the main loop and hands each message of a page to `dispatch`.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"
#include "shell/app.hpp"
#include "shell/host_window.hpp"
#include "shell/main_thread.hpp"
#include "shell/opened_files.hpp"
#include "shell/service.hpp"
#include "shell/settings.hpp"

namespace sealdrop::shell {

// Lives in a shared_ptr: tasks posted to the main thread and the windows' event sinks hold
// it weakly, so what comes after it is gone is dropped. Main thread only, but for `emit` and
// `emit_to`.
class Host : public std::enable_shared_from_this<Host> {
 public:
  Host(AppSettings settings, std::shared_ptr<MainThread> main_thread);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const AppSettings& settings() const { return settings_; }
  const std::shared_ptr<MainThread>& main_thread() const { return main_thread_; }

  // A call "plugin:<name>|<operation>" goes to the first service of that name that provides
  // the operation, in the order they were added.
  void add_service(std::unique_ptr<Service> service);
  // Takes every other call; without one, or when it does not know the name, the call is
  // answered "Command <name> not found".
  void set_handler(InvocationHandler handler);

  using WindowFactory = std::function<std::unique_ptr<HostWindow>(const WindowSettings&)>;
  // Creates, through the platform's `make`, every window whose `create` flag is set. Fails
  // when two share a label or none is created.
  std::expected<void, std::string> create_windows(const WindowFactory& make);
  // A window was destroyed: it is freed on the main thread once the platform is done with
  // it, and with the last one gone `last_window_closed` runs.
  void window_closed(HostWindow& window);
  void on_last_window_closed(std::function<void()> step) { last_window_closed_ = std::move(step); }
  // The open window with the label, or null.
  HostWindow* find_window(std::string_view label) const;

  // The bridge's single entry point: one message from a window's page, with the frame key
  // it came with. The responder is answered, now or later, from any thread.
  void dispatch(HostWindow& window, std::string_view frame_key, std::string_view message,
                Responder responder);

  // Delivers the payload to the listeners of the event, in emission order: in every window,
  // or in the window with the label. Any thread.
  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view label, std::string_view event, const Json& payload);

  // Files given by a launch, this one's or a later one's (shell/opened_files.hpp): brings the
  // first window to the front and queues them for its page, or sends them as an event once
  // the page has taken the queue.
  void files_opened(std::span<const std::string> paths);
  Json take_opened_files() { return opened_.take(); }
  // The window's page is being replaced: its listeners are gone, and later sets queue until
  // the new page asks for them.
  void page_loading(HostWindow& window);

 private:
  void call_service(HostWindow& window, const std::string& command, Json args, Responder responder);
  void deliver(const std::string& label, const std::string& event, const std::string& payload);
  HostWindow* first_window() const;

  AppSettings settings_;
  std::shared_ptr<MainThread> main_thread_;
  std::vector<std::unique_ptr<Service>> services_;
  InvocationHandler handler_;
  std::vector<std::unique_ptr<HostWindow>> windows_;
  std::function<void()> last_window_closed_;
  OpenedFilesQueue opened_;
};

}  // namespace sealdrop::shell
