#include "e2e/harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "lib/app_settings.hpp"
#include "lib/run.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace fs = std::filesystem;

// Xvfb picks a free display number itself and writes it to the pipe once it takes
// connections: no scan of lock files, which a server that was killed leaves behind, and no
// race with another server starting at the same time.
VirtualDisplay::VirtualDisplay() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("could not make a pipe for Xvfb");
  pid_ = fork();
  if (pid_ == 0) {
    const int out = dup(ends[1]);  // without close-on-exec, for Xvfb
    const std::string fd = std::to_string(out);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string number;
  if (pid_ > 0) {
    pollfd ready{ends[0], POLLIN, 0};
    char c = 0;
    // A busy machine may take seconds; a server that fails closes the pipe at once.
    while (poll(&ready, 1, 60'000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  }
  close(ends[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    throw std::runtime_error("could not start Xvfb (is the xvfb package installed?)");
  }
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

class ScriptedDialogService final : public shell::Service {
 public:
  explicit ScriptedDialogService(std::shared_ptr<ScriptedDialogs> dialogs)
      : dialogs_(std::move(dialogs)) {}
  std::string_view name() const override { return "dialog"; }
  bool call(shell::ServiceCall& call) override {
    if (call.operation != "open") return false;
    dialogs_->requests.push_back(call.args.value("options", Json::object()));
    if (dialogs_->answers.empty()) {
      call.responder.reject("the scenario queued no dialog answer");
    } else {
      call.responder.resolve(std::move(dialogs_->answers.front()));
      dialogs_->answers.pop_front();
    }
    return true;
  }

 private:
  std::shared_ptr<ScriptedDialogs> dialogs_;
};

// Runs the main loop until `done` is true or the time is up.
template <typename Done>
bool pump_until(Done done, std::chrono::milliseconds timeout) {
  bool expired = false;
  const guint timer = g_timeout_add(
      guint(timeout.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done();
}

}  // namespace

Harness::Harness(HarnessOptions options) {
  if (options.window_manager) window_manager_ = std::make_unique<WindowManager>();
  // The app's own wiring (router, services, exit step), but for the file dialogs.
  shell::Builder builder =
      make_builder(options.native_dialogs ? shell::make_dialog_service()
                                          : std::make_unique<ScriptedDialogService>(dialogs_));
  builder.files(options.files);
  shell::AppSettings settings = make_app_settings();
  settings.single_instance = options.single_instance;
  auto built = std::move(builder).build(std::move(settings));
  if (!built) throw std::runtime_error(built.error());
  app_.emplace(std::move(*built));
  if (!options.wait_for_page) return;
  // Loaded, and live: a prerendered first screen has been taken over by the page's script
  // (which then leaves the number of input steps it replayed on the document).
  if (!wait_for("window.__SEALDROP__ !== undefined && document.readyState === 'complete' &&"
                " (window.__SEALDROP_EARLY__ === undefined ||"
                " document.documentElement.dataset.earlySteps !== undefined)",
                20s))
    throw std::runtime_error("the embedded page did not load");
  // A window whose page has not painted yet is kept off the screen, and a click would pass
  // through it to whatever lies beneath.
  if (!pump_until([this] { return shell::gtk::window_shown(*app_, "main"); }, 20s))
    throw std::runtime_error("the window did not show its page");
}

Harness::~Harness() {
  app_.reset();
  pump(100ms);
  window_manager_.reset();
}

JsResult Harness::eval_js(const std::string& body, std::chrono::milliseconds timeout) {
  WebKitWebView* view = shell::gtk::web_view(*app_, "main");
  if (!view) return {false, "the main window is closed"};
  // Settles to a JSON text either way, so a thrown value keeps its JSON form.
  const std::string wrapped =
      "try { return JSON.stringify({ ok: await (async () => {\n" + body +
      "\n})() ?? null }); } catch (e) { return JSON.stringify({ err: e instanceof Error ? "
      "e.message : e ?? null }); }";
  struct Pending {
    bool done = false;
    JsResult result;
  };
  // Shared with the callback, which may still arrive after a time-out has returned.
  auto pending = std::make_shared<Pending>();
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        const std::unique_ptr<std::shared_ptr<Pending>> owner(
            static_cast<std::shared_ptr<Pending>*>(data));
        Pending& p = **owner;
        p.done = true;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), async, &error);
        if (!value) {
          p.result = {false, std::string("script failed: ") + (error ? error->message : "?")};
          if (error) g_error_free(error);
          return;
        }
        char* text = jsc_value_to_string(value);
        const Json envelope = Json::parse(text ? text : "null", nullptr, false);
        g_free(text);
        g_object_unref(value);
        if (envelope.is_object() && envelope.contains("ok"))
          p.result = {true, envelope["ok"]};
        else if (envelope.is_object() && envelope.contains("err"))
          p.result = {false, envelope["err"]};
        else
          p.result = {false, "unexpected script result"};
      },
      new std::shared_ptr<Pending>(pending));
  if (!pump_until([&] { return pending->done; }, timeout)) return {false, "timed out"};
  return pending->result;
}

JsResult Harness::invoke(const std::string& command, const Json& args) {
  return eval_js("return await window.__SEALDROP__.invoke(" + Json(command).dump() + ", " +
                 args.dump() + ");");
}

bool Harness::wait_for(const std::string& js_condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (auto now = std::chrono::steady_clock::now(); now < deadline;
       now = std::chrono::steady_clock::now()) {
    // Each look may take what is left: on a busy machine one script can outlast a few
    // seconds, and a look given up on never sees the state.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const JsResult result = eval_js("return Boolean(" + js_condition + ");", left);
    if (result.ok && result.value == true) return true;
    pump(50ms);
  }
  return false;
}

bool Harness::reload_page(std::chrono::milliseconds timeout) {
  if (!eval_js("window.__e2eReloading = true; location.reload(); return null;", timeout).ok)
    return false;
  return wait_for(
      "window.__e2eReloading === undefined && window.__SEALDROP__ !== undefined && "
      "document.readyState === 'complete' && "
      "document.querySelector('.app-container') !== null && "
      "(window.__SEALDROP_EARLY__ === undefined || "
      "document.documentElement.dataset.earlySteps !== undefined)",
      timeout);
}

void Harness::pump(std::chrono::milliseconds duration) {
  pump_until([] { return false; }, duration);
}

bool Harness::snapshot(const fs::path& path) {
  WebKitWebView* view = shell::gtk::web_view(*app_, "main");
  if (!view) return false;
  struct Pending {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } pending;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto& p = *static_cast<Pending*>(data);
        p.surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
        p.done = true;
      },
      &pending);
  pump_until([&] { return pending.done; }, 10s);
  if (!pending.done) pump_until([&] { return pending.done; }, 10s);
  if (!pending.surface) return false;
  const bool written =
      cairo_surface_write_to_png(pending.surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pending.surface);
  return written;
}

bool Harness::resize(int width, int height) {
  GtkWindow* window = shell::gtk::gtk_window(*app_, "main");
  if (!window) return false;
  gtk_window_resize(window, width, height);
  return wait_for("window.innerWidth === " + std::to_string(width) +
                  " && window.innerHeight === " + std::to_string(height));
}

ScreenPoint Harness::window_origin() {
  ScreenPoint origin;
  GtkWindow* window = shell::gtk::gtk_window(*app_, "main");
  if (GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr)
    gdk_window_get_origin(gdk, &origin.x, &origin.y);
  return origin;
}

std::optional<ScreenPoint> Harness::screen_point_of(const std::string& selector) {
  const JsResult found = eval_js("const e = document.querySelector(" + Json(selector).dump() +
                                 ");\n"
                                 "if (!e) return null;\n"
                                 "const r = e.getBoundingClientRect();\n"
                                 "const x = r.left + r.width / 2, y = r.top + r.height / 2;\n"
                                 "const hit = document.elementFromPoint(x, y);\n"
                                 "return hit && e.contains(hit) ? [x, y] : null;");
  if (!found.ok || !found.value.is_array()) return std::nullopt;
  // The web view fills the window and the page is not zoomed: CSS pixels are window pixels.
  const ScreenPoint origin = window_origin();
  return ScreenPoint{origin.x + int(found.value[0].get<double>()),
                     origin.y + int(found.value[1].get<double>())};
}

namespace {
std::unique_ptr<Harness>& shared_harness() {
  static std::unique_ptr<Harness> instance;
  return instance;
}
HarnessOptions& shared_options() {
  static HarnessOptions options;
  return options;
}
}  // namespace

Harness& harness() {
  auto& instance = shared_harness();
  if (!instance) instance = std::make_unique<Harness>(shared_options());
  return *instance;
}

void set_harness_options(HarnessOptions options) {
  shared_options() = options;
}

void stop_harness() {
  shared_harness().reset();
}

}  // namespace sealdrop::e2e
