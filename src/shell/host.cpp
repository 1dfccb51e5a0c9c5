/*
 * Routes each page message through the checks and on to a service or the command handler, and
 * carries events from any thread to the pages. A message is refused unless the window shows the
 * embedded page and the frame key is the top frame's; "plugin:" commands then pass a permission
 * check and go to the services, all others to the handler. emit and emit_to serialise the payload
 * at once and post delivery to the main thread, where only open windows whose page listens get the
 * dispatch script. Posted tasks hold the host weakly and do nothing once it is gone.
 */
#include "shell/host.hpp"

#include <utility>

#include "bridge/call.hpp"
#include "bridge/message.hpp"
#include "shell/bridge_script.hpp"

namespace sealdrop::shell {
namespace {

std::string serialise(const Json& value) {
  // Compact output; invalid UTF-8 in a string is replaced rather than thrown on, so a bad payload
  // still reaches the page.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The invoking window as the command layer sees it: one per window, so the window's own
// batches can be told apart; what it emits goes to every listener, as `emit` does.
// Outlives the host safely: deliveries after it is gone are dropped.
class HostEventSink final : public EventSink {
 public:
  explicit HostEventSink(std::weak_ptr<Host> host) : host_(std::move(host)) {}
  void emit(std::string_view event, const Json& payload) override {
    if (auto host = host_.lock()) host->emit(event, payload);
  }

 private:
  std::weak_ptr<Host> host_;
};

// Commands with this prefix go to the services; every other command goes to the handler.
constexpr std::string_view kServicePrefix = "plugin:";

}  // namespace

Host::Host(AppSettings settings, std::shared_ptr<MainThread> main_thread)
    : settings_(std::move(settings)), main_thread_(std::move(main_thread)) {}

Host::~Host() {
  // The windows go first: the platform's may still reach their services while they close.
  windows_.clear();
}

void Host::add_service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
}

void Host::set_handler(InvocationHandler handler) {
  handler_ = std::move(handler);
}

std::expected<void, std::string> Host::create_windows(const WindowFactory& make) {
  for (const WindowSettings& window : settings_.windows) {
    if (!window.create) continue;
    // Only open windows are compared. On a duplicate the windows created so far stay in the list
    // while the error is returned.
    if (find_window(window.label))
      return std::unexpected("a window labelled \"" + window.label + "\" already exists");
    windows_.push_back(make(window));
    // Each window gets its own sink, all holding the host weakly.
    windows_.back()->set_event_sink(std::make_shared<HostEventSink>(weak_from_this()));
  }
  // Also the case when every entry has its create flag off.
  if (windows_.empty()) return std::unexpected("the settings create no window");
  return {};
}

void Host::window_closed(HostWindow& window) {
  // Called from the window's own destruction by the platform: freed once that is over.
  main_thread_->post([weak = weak_from_this(), target = &window] {
    auto self = weak.lock();
    if (!self) return;
    // The erase matches by address, so a window already removed erases nothing, and
    // last_window_closed_ runs only when this erase leaves the list empty.
    std::erase_if(self->windows_, [&](const auto& w) { return w.get() == target; });
    if (self->windows_.empty() && self->last_window_closed_) self->last_window_closed_();
  });
}

HostWindow* Host::find_window(std::string_view label) const {
  // Windows already closed but not yet erased by window_closed are skipped.
  for (const auto& window : windows_)
    if (window->is_open() && window->label() == label) return window.get();
  return nullptr;
}

HostWindow* Host::first_window() const {
  for (const auto& window : windows_)
    if (window->is_open()) return window.get();
  return nullptr;
}

void Host::dispatch(HostWindow& window, std::string_view frame_key, std::string_view message,
                    Responder responder) {
  // Origin, then frame, then decoding: a message from another page or a subframe is refused before
  // it is parsed.
  if (!window.shows_embedded_page()) {
    responder.reject("IPC call refused: the page was not served from the embedded assets");
    return;
  }
  if (!window.is_frame_key(frame_key)) {
    responder.reject("IPC call refused: the message did not come from the page's top frame");
    return;
  }
  auto call = decode_call(message);
  if (!call) {
    responder.reject("malformed IPC message");
    return;
  }
  if (call->command.starts_with(kServicePrefix)) {
    call_service(window, call->command, std::move(call->args), std::move(responder));
    return;
  }
  Invocation invocation = std::move(*call).invocation(window.event_sink(), std::move(responder));
  // A handler that returns false is treated like a missing one, and the call gets the "not found"
  // answer.
  const bool handled = handler_ && handler_(invocation);
  if (!handled) reject_unknown_command(invocation);
}

void Host::call_service(HostWindow& window, const std::string& command, Json args,
                        Responder responder) {
  // The permission is checked against the window's label and the full command, and its error text
  // is what the page receives.
  auto scope = settings_.permissions.check(window.label(), command, true);
  if (!scope) {
    responder.reject(scope.error());
    return;
  }
  // "plugin:<service>|<operation>"
  const std::string_view rest = std::string_view(command).substr(kServicePrefix.size());
  // For "plugin:window|minimize", rest is "window|minimize", bar is 6, the service "window" and
  // the operation "minimize"; with no bar the whole rest names the service and the operation is
  // empty.
  const std::size_t bar = rest.find('|');
  const std::string_view service_name = rest.substr(0, bar);
  ServiceCall call{
      bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1)),
      std::move(args), window, *scope, std::move(responder)};
  // Services are tried in the order added; the first that returns true ends the search.
  for (const auto& service : services_)
    if (service->name() == service_name && service->call(call)) return;
  call.responder.reject("Command " + command + " is not available in this shell");
}

void Host::emit(std::string_view event, const Json& payload) {
  main_thread_->post(
      [weak = weak_from_this(), event = std::string(event), text = serialise(payload)] {
        if (auto self = weak.lock())
          for (const auto& window : self->windows_)
            self->deliver(std::string(window->label()), event, text);
      });
}

void Host::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  main_thread_->post([weak = weak_from_this(), label = std::string(label),
                      event = std::string(event), text = serialise(payload)] {
    if (auto self = weak.lock()) self->deliver(label, event, text);
  });
}

void Host::deliver(const std::string& label, const std::string& event, const std::string& payload) {
  HostWindow* window = find_window(label);
  if (!window || !window->listens_to(event)) return;
  window->evaluate(event_dispatch_script(event, payload));
}

void Host::files_opened(std::span<const std::string> paths) {
  HostWindow* window = first_window();
  if (!window) return;
  // A launch with no files still brings the first window to the front.
  window->present();
  if (paths.empty()) return;
  // arrive either keeps the files for take_opened_files or returns a payload, which is then sent
  // at once to this window alone.
  if (auto now = opened_.arrive(opened_files_payload(paths), window->listens_to(kFilesOpenedEvent)))
    emit_to(window->label(), kFilesOpenedEvent, *now);
}

void Host::page_loading(HostWindow& window) {
  window.listeners().clear();
  // Only the first open window's page takes the opened files, so only its reload resets the queue.
  if (&window == first_window()) opened_.page_replaced();
}

}  // namespace sealdrop::shell
