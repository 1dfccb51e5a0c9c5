#include "shell/gtk/application.hpp"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "shell/builtin_services.hpp"
#include "shell/gtk/cpu_painting.hpp"
#include "shell/gtk/main_queue.hpp"
#include "shell/gtk/window_service.hpp"

namespace sealdrop::shell {
namespace {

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

std::string web_engine_version() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

App::App(std::shared_ptr<Host> host)
    : loop_(MainLoopRef::adopt(g_main_loop_new(nullptr, FALSE))), host_(std::move(host)) {
  host_->on_last_window_closed([loop = loop_] { g_main_loop_quit(loop.get()); });

  auto flags = G_APPLICATION_HANDLES_OPEN;
  if (!host_->settings().single_instance)
    flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  const char* id = host_->settings().identifier.c_str();
  application_ = Ref<GtkApplication>::adopt(
      gtk_application_new(g_application_id_is_valid(id) ? id : nullptr, flags));
  g_signal_connect(application_.get(), "open", G_CALLBACK(&App::on_open), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&App::on_activate), this);
}

App::~App() {
  g_signal_handlers_disconnect_by_data(application_.get(), this);
}

bool App::register_instance() {
  GError* raw = nullptr;
  // With no session bus GLib registers nothing and reports success: this instance is
  // then the only one it knows of.
  if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &raw)) {
    const GErrorPtr error(raw);
    std::fprintf(stderr, "%s: running on its own: %s\n", host_->settings().product_name.c_str(),
                 error ? error->message : "?");
    return false;
  }
  return g_application_get_is_remote(G_APPLICATION(application_.get()));
}

void App::hand_over(std::span<const std::string> paths) {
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

std::expected<void, std::string> App::create_windows() {
  return host_->create_windows([this](const WindowSettings& settings) {
    return std::make_unique<WebWindow>(*host_, settings);
  });
}

int App::run() {
  g_main_loop_run(loop_.get());
  return 0;
}

WebWindow* App::find_window(std::string_view label) const {
  // Every window of this host is one of ours.
  return static_cast<WebWindow*>(host_->find_window(label));
}

void App::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    GChars<> path(g_file_get_path(files[i]));
    paths.emplace_back(path ? path.get() : "");  // not a local file: counted as missing
  }
  static_cast<App*>(data)->host_->files_opened(paths);
}

void App::on_activate(GApplication*, gpointer data) {
  static_cast<App*>(data)->host_->files_opened({});
}

}  // namespace gtk

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Application::Application(Application&&) noexcept = default;
Application& Application::operator=(Application&&) noexcept = default;
Application::~Application() = default;

void Application::run() {
  const int code = impl_->handed_over ? 0 : impl_->app->run();
  if (impl_->before_exit) impl_->before_exit();
  std::fflush(nullptr);
  // Worker threads may still hold tasks; end without unwinding static state under them.
  _exit(code);
}

void Application::emit(std::string_view event, const Json& payload) {
  impl_->app->host().emit(event, payload);
}

std::expected<Application, std::string> Builder::build(AppSettings settings) && {
  g_set_prgname(settings.product_name.c_str());
  g_set_application_name(settings.product_name.c_str());
  // The pages are painted on the CPU (hardware acceleration is off): GL would only cost
  // start-up in both processes.
  gtk::prefer_cpu_painting();
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected(std::string("cannot open display: ") +
                           (g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "(DISPLAY is not set)"));

  auto host = std::make_shared<Host>(std::move(settings), gtk::MainQueue::create());
  host->add_service(make_event_service(*host));
  host->add_service(gtk::make_window_service());
  host->add_service(make_app_service(*host, gtk::web_engine_version()));
  for (auto& service : services_) host->add_service(std::move(service));
  host->set_handler(std::move(handler_));

  auto impl = std::make_unique<Application::Impl>();
  impl->app = std::make_unique<gtk::App>(std::move(host));
  const std::vector<std::string> paths = absolute_paths(files_);
  if (impl->app->register_instance()) {
    impl->app->hand_over(paths);
    impl->handed_over = true;
  } else {
    if (auto created = impl->app->create_windows(); !created)
      return std::unexpected(created.error());
    if (!paths.empty()) impl->app->host().files_opened(paths);
  }
  impl->before_exit = std::move(before_exit_);
  return Application(std::move(impl));
}

}  // namespace sealdrop::shell
