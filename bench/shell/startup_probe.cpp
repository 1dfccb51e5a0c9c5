// Starts the app exactly as `run` does, with a probe in its window: prints the wall-clock
// time of the page's first rendered frame, then the proportional memory (PSS) of the app
// and its WebKit processes, and exits. Driven by bench/shell/startup.sh.
#include <time.h>
#include <unistd.h>

#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "lib/run.hpp"
#include "shell/gtk/native.hpp"

namespace {

// Marks the first frame painted after React has put the page into #root.
constexpr char kProbe[] = R"JS(
document.addEventListener('DOMContentLoaded', () => {
  window.webkit.messageHandlers.probe.postMessage('dom');
  const root = document.getElementById('root');
  const report = () => requestAnimationFrame(() => requestAnimationFrame(() =>
    window.webkit.messageHandlers.probe.postMessage('rendered')));
  if (root.childElementCount > 0) return report();
  new MutationObserver((_, observer) => { observer.disconnect(); report(); })
    .observe(root, { childList: true });
});
)JS";

long long wall_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

long parent_of(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  char state;
  long ppid = -1;
  rest >> state >> ppid;
  return ppid;
}

long pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 12, '\n');
  }
  return 0;
}

// This process and every process below it (the WebKit web and network processes).
long total_pss_kib() {
  std::set<long> family{getpid()};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::stol(name);
      if (!family.contains(pid) && family.contains(parent_of(int(pid)))) {
        family.insert(pid);
        grew = true;
      }
    }
  }
  long total = 0;
  for (const long pid : family) total += pss_kib(int(pid));
  return total;
}

}  // namespace

int main() {
  std::printf("main_ns %lld\n", wall_ns());
  sealdrop::shell::Builder builder = sealdrop::make_builder();
  auto settings = sealdrop::build_settings_on_thread();
  if (!settings) return 101;
  auto app = std::move(builder).build(std::move(*settings));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  std::printf("built_ns %lld\n", wall_ns());
  WebKitWebView* view = sealdrop::shell::gtk::web_view(*app, "main");
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     std::printf("load_%d_ns %lld\n", int(event), wall_ns());
                   }),
                   nullptr);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "probe");
  WebKitUserScript* script =
      webkit_user_script_new(kProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(
      content, "script-message-received::probe",
      G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // the 4.1 API hands a result here
            char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
        G_GNUC_END_IGNORE_DEPRECATIONS
        const bool rendered = std::string(text) == "rendered";
        std::printf("%s_ns %lld\n", rendered ? "first_render" : text, wall_ns());
        g_free(text);
        if (!rendered) return;
        std::fflush(stdout);
        // Let the page settle, then weigh the whole app.
        g_timeout_add(
            2000,
            [](gpointer) -> gboolean {
              std::printf("pss_kib %ld\n", total_pss_kib());
              std::fflush(stdout);
              _exit(0);
            },
            nullptr);
      }),
      nullptr);
  app->run();
}
