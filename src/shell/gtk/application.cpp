#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "bridge/message.hpp"
#include "shell/cpu_painting.hpp"
#include "shell/gtk/builtin_services.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/native.hpp"
#include "shell/opened_files.hpp"

namespace sealdrop::shell {
namespace {

std::string serialise(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The invoking window as the command layer sees it: one per window, so the window's own
// batches can be told apart; what it emits goes to every listener, as `emit` does.
// Outlives the application safely: deliveries after it is gone are dropped.
class QueuedEventSink final : public EventSink {
 public:
  explicit QueuedEventSink(std::weak_ptr<gtk::Core> core) : core_(std::move(core)) {}
  void emit(std::string_view event, const Json& payload) override {
    if (auto core = core_.lock()) core->emit(event, payload);
  }

 private:
  std::weak_ptr<gtk::Core> core_;
};

// Absolute paths, as the platform's file objects make them: against the working
// directory, with "." and ".." steps taken out.
std::vector<std::string> absolute_paths(std::span<const std::string> paths) {
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    auto file = gtk::Ref<GFile>::adopt(g_file_new_for_path(path.c_str()));
    gtk::GChars<> name(g_file_get_path(file.get()));
    absolute.emplace_back(name ? name.get() : path.c_str());
  }
  return absolute;
}

}  // namespace

namespace gtk {

Core::Core(AppSettings settings, std::vector<std::unique_ptr<Service>> services,
           InvocationHandler handler)
    : settings_(std::move(settings)), handler_(std::move(handler)) {
  services_.push_back(make_event_service(*this));
  services_.push_back(make_window_service());
  services_.push_back(make_app_service(*this));
  for (auto& service : services) services_.push_back(std::move(service));
  loop_ = g_main_loop_new(nullptr, FALSE);

  auto flags = G_APPLICATION_HANDLES_OPEN;
  if (!settings_.single_instance) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  const char* id = settings_.identifier.c_str();
  application_ = Ref<GtkApplication>::adopt(
      gtk_application_new(g_application_id_is_valid(id) ? id : nullptr, flags));
  g_signal_connect(application_.get(), "open", G_CALLBACK(&Core::on_open), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&Core::on_activate), this);
}

Core::~Core() {
  g_signal_handlers_disconnect_by_data(application_.get(), this);
  windows_.clear();
  g_main_loop_unref(loop_);
}

bool Core::register_instance() {
  GError* raw = nullptr;
  // With no session bus GLib registers nothing and reports success: this instance is
  // then the only one it knows of.
  if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &raw)) {
    const GErrorPtr error(raw);
    std::fprintf(stderr, "%s: running on its own: %s\n", settings_.product_name.c_str(),
                 error ? error->message : "?");
    return false;
  }
  return g_application_get_is_remote(G_APPLICATION(application_.get()));
}

void Core::hand_over(std::span<const std::string> paths) {
  GApplication* app = G_APPLICATION(application_.get());
  if (paths.empty()) {
    g_application_activate(app);
  } else {
    std::vector<Ref<GFile>> files;
    std::vector<GFile*> handles;
    for (const std::string& path : paths) {
      files.push_back(Ref<GFile>::adopt(g_file_new_for_path(path.c_str())));
      handles.push_back(files.back().get());
    }
    g_application_open(app, handles.data(), gint(handles.size()), "");
  }
  // The request is queued on the connection; it must be on its way before the process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

WebWindow* Core::first_window() const {
  for (const auto& window : windows_)
    if (window->open()) return window.get();
  return nullptr;
}

void Core::files_opened(std::span<const std::string> paths) {
  WebWindow* window = first_window();
  if (!window) return;
  gtk_window_present(window->gtk_window());
  if (paths.empty()) return;
  Json payload = opened_files_payload(paths);
  if (page_takes_opened_ && window->listens_to(kFilesOpenedEvent))
    emit_to(window->label(), kFilesOpenedEvent, payload);
  else
    opened_queue_.push_back(std::move(payload));
}

Json Core::take_opened_files() {
  page_takes_opened_ = true;
  Json taken = Json::array();
  for (Json& payload : opened_queue_) taken.push_back(std::move(payload));
  opened_queue_.clear();
  return taken;
}

void Core::page_loading(WebWindow& window) {
  if (&window == first_window()) page_takes_opened_ = false;
}

void Core::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    GChars<> path(g_file_get_path(files[i]));
    paths.emplace_back(path ? path.get() : "");  // not a local file: counted as missing
  }
  static_cast<Core*>(data)->files_opened(paths);
}

void Core::on_activate(GApplication*, gpointer data) {
  static_cast<Core*>(data)->files_opened({});
}

std::expected<void, std::string> Core::create_windows() {
  for (const WindowSettings& window : settings_.windows) {
    if (!window.create) continue;
    if (find_window(window.label))
      return std::unexpected("a window labelled \"" + window.label + "\" already exists");
    windows_.push_back(std::make_unique<WebWindow>(*this, window));
    windows_.back()->set_event_sink(std::make_shared<QueuedEventSink>(weak_from_this()));
  }
  if (windows_.empty()) return std::unexpected("the settings create no window");
  return {};
}

int Core::run() {
  g_main_loop_run(loop_);
  return 0;
}

WebWindow* Core::find_window(std::string_view label) const {
  for (const auto& window : windows_)
    if (window->open() && window->label() == label) return window.get();
  return nullptr;
}

void Core::window_destroyed(WebWindow& window) {
  // Called from the window's own destroy signal: free it once GTK is done with it.
  queue_->post([weak = weak_from_this(), target = &window] {
    auto self = weak.lock();
    if (!self) return;
    std::erase_if(self->windows_, [&](const auto& w) { return w.get() == target; });
    if (self->windows_.empty()) g_main_loop_quit(self->loop_);
  });
}

void Core::emit(std::string_view event, const Json& payload) {
  queue_->post([weak = weak_from_this(), event = std::string(event), text = serialise(payload)] {
    if (auto self = weak.lock())
      for (const auto& window : self->windows_)
        self->deliver(std::string(window->label()), event, text);
  });
}

void Core::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  queue_->post([weak = weak_from_this(), label = std::string(label), event = std::string(event),
                text = serialise(payload)] {
    if (auto self = weak.lock()) self->deliver(label, event, text);
  });
}

void Core::deliver(const std::string& label, const std::string& event, const std::string& payload) {
  WebWindow* window = find_window(label);
  if (!window || !window->listens_to(event)) return;
  window->evaluate("window.__SEALDROP_DISPATCH__(" + serialise(Json(event)) + "," + payload + ")");
}

void Core::dispatch(WebWindow& window, std::string_view frame_key, std::string_view message,
                    Responder responder) {
  if (!window.shows_embedded_page()) {
    responder.reject("IPC call refused: the page was not served from the embedded assets");
    return;
  }
  if (!window.is_frame_key(frame_key)) {
    responder.reject("IPC call refused: the message did not come from the page's top frame");
    return;
  }
  auto parsed = parse_message(message);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") ||
      !(*parsed)["cmd"].is_string()) {
    responder.reject("malformed IPC message");
    return;
  }
  std::string command = (*parsed)["cmd"].get<std::string>();
  Json args = parsed->contains("args") ? std::move((*parsed)["args"]) : Json::object();

  if (command.starts_with("plugin:")) {
    call_service(window, command, std::move(args), std::move(responder));
    return;
  }
  Invocation invocation{command, std::move(args), window.event_sink(), std::move(responder)};
  bool handled = false;
  if (handler_) handled = handler_(invocation);
  if (!handled) {
    wipe_strings(invocation.args);
    invocation.responder.reject("Command " + command + " not found");
  }
}

void Core::call_service(WebWindow& window, const std::string& command, Json args,
                        Responder responder) {
  auto scope = settings_.permissions.check(window.label(), command, true);
  if (!scope) {
    responder.reject(scope.error());
    return;
  }
  // "plugin:<service>|<operation>"
  const std::string_view rest = std::string_view(command).substr(std::strlen("plugin:"));
  const std::size_t bar = rest.find('|');
  const std::string_view service_name = rest.substr(0, bar);
  ServiceCall call{
      bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1)),
      std::move(args), window, *scope, std::move(responder)};
  for (const auto& service : services_)
    if (service->name() == service_name && service->call(call)) return;
  call.responder.reject("Command " + command + " is not available in this shell");
}

}  // namespace gtk

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Application::Application(Application&&) noexcept = default;
Application& Application::operator=(Application&&) noexcept = default;
Application::~Application() = default;

void Application::run() {
  const int code = impl_->handed_over ? 0 : impl_->core->run();
  if (impl_->before_exit) impl_->before_exit();
  std::fflush(nullptr);
  // Worker threads may still hold tasks; end without unwinding static state under them.
  _exit(code);
}

void Application::emit(std::string_view event, const Json& payload) {
  impl_->core->emit(event, payload);
}

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::handler(InvocationHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::files(std::vector<std::string> paths) {
  files_ = std::move(paths);
  return *this;
}

Builder& Builder::before_exit(std::function<void()> step) {
  before_exit_ = std::move(step);
  return *this;
}

std::expected<Application, std::string> Builder::build(AppSettings settings) && {
  g_set_prgname(settings.product_name.c_str());
  g_set_application_name(settings.product_name.c_str());
  // The pages are painted on the CPU (hardware acceleration is off): GL would only cost
  // start-up in both processes.
  prefer_cpu_painting();
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected(std::string("cannot open display: ") +
                           (g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "(DISPLAY is not set)"));
  auto core =
      std::make_shared<gtk::Core>(std::move(settings), std::move(services_), std::move(handler_));
  auto impl = std::make_unique<Application::Impl>();
  const std::vector<std::string> paths = absolute_paths(files_);
  if (core->register_instance()) {
    core->hand_over(paths);
    impl->handed_over = true;
  } else {
    if (auto created = core->create_windows(); !created) return std::unexpected(created.error());
    if (!paths.empty()) core->files_opened(paths);
  }
  impl->core = std::move(core);
  impl->before_exit = std::move(before_exit_);
  return Application(std::move(impl));
}

}  // namespace sealdrop::shell

namespace sealdrop::shell::gtk {

WebKitWebView* web_view(Application& app, std::string_view label) {
  WebWindow* window = app.impl().core->find_window(label);
  return window ? window->web_view() : nullptr;
}

GtkWindow* gtk_window(Application& app, std::string_view label) {
  WebWindow* window = app.impl().core->find_window(label);
  return window ? window->gtk_window() : nullptr;
}

bool window_shown(Application& app, std::string_view label) {
  WebWindow* window = app.impl().core->find_window(label);
  return window && window->shown();
}

namespace {
DropTarget* drop_target(Application& app, std::string_view label) {
  WebWindow* window = app.impl().core->find_window(label);
  return window ? window->drop_target() : nullptr;
}
}  // namespace

bool simulate_drag_enter(Application& app, std::string_view label) {
  DropTarget* target = drop_target(app, label);
  if (target) target->enter();
  return target != nullptr;
}

bool simulate_drag_leave(Application& app, std::string_view label) {
  DropTarget* target = drop_target(app, label);
  if (target) target->leave();
  return target != nullptr;
}

bool simulate_drop(Application& app, std::string_view label, std::string_view uri_list) {
  DropTarget* target = drop_target(app, label);
  if (target) target->drop(uri_list);
  return target != nullptr;
}

}  // namespace sealdrop::shell::gtk
