// Large selections and large result lists in the real window, for bench/shell/large_lists.sh
// (which documents the method). The app runs in this process under the end-to-end harness:
// its own Xvfb, the real shell, page and services, with the file dialogs answered from here.
//
//   large_lists_probe launch LIST            the app started with the paths in LIST (one a line)
//   large_lists_probe open FILES MIX          a running window handed FILES, then MIX, by later
//                                             launches of the real program (PROGRAM below)
//   large_lists_probe results FOLDER OUTPUT   FOLDER encrypted into OUTPUT from the page, then
//                                             the memory and a wheel scroll of the result list
//
// Each prints its figures as `key value` lines. Needs SEALDROP_PROGRAM (the program a later
// launch runs) for `open`, inside a session bus of its own (dbus-run-session).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"
#include "e2e/pointer.hpp"
#include "proc_parent.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sealdrop::Json;
using sealdrop::bench::parent_of;
using sealdrop::e2e::Harness;
using sealdrop::e2e::HarnessOptions;
using sealdrop::e2e::JsResult;
using sealdrop::e2e::Page;
using sealdrop::e2e::Pointer;
using Clock = std::chrono::steady_clock;

constexpr char kSelection[] = ".file-list";
constexpr char kResults[] = ".results-list";
constexpr char kStrongSwitch[] = ".strong-switch button[role=switch]";
constexpr char kPickFolders[] = ".folder-pick-btn";

long ms_since(Clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Thrown to main, so the app and its display are closed on the way.
struct Failure {
  std::string what;
};

[[noreturn]] void fail(const std::string& what) {
  throw Failure{what};
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  if (lines.empty()) fail("no paths in " + path.string());
  return lines;
}

// True once `condition` (a page expression) holds and the page has painted a frame after it.
// A page that is busy answers late; the poll then waits for it, up to `timeout`.
bool wait_painted(Harness& h, const std::string& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const std::string script = "if (!(" + condition +
                             ")) return false;\n"
                             "await new Promise((r) => requestAnimationFrame(() => "
                             "requestAnimationFrame(r)));\n"
                             "return true;";
  while (Clock::now() < deadline) {
    const JsResult shown = h.eval_js(script, 60s);
    if (shown.ok && shown.value == true) return true;
    h.pump(5ms);
  }
  return false;
}

// The whole selection of `count` entries is in the list (its length is on the list itself),
// its first row a folder when it has folders (they come first): so a set follows another of
// the same length.
std::string selection_of(std::size_t count, bool folders = false) {
  return "document.querySelector('" + std::string(kSelection) + "')?.dataset.rows === '" +
         std::to_string(count) + "' && " + (folders ? "" : "!") + "document.querySelector('" +
         kSelection + " .ant-list-item')?.classList.contains('folder-item')";
}

// Records the interval between animation frames in the page until `frames_stop` is called.
constexpr char kFramesStart[] = R"JS(
window.__probeFrames = [];
window.__probeRecording = true;
let last = null;
const tick = (time) => {
  if (last !== null) window.__probeFrames.push(time - last);
  last = time;
  if (window.__probeRecording) requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
return true;
)JS";

// The recorded intervals: how many, the longest, the 99th percentile, how many over 50 ms
// and where those came (their places among all the frames).
constexpr char kFramesStop[] = R"JS(
window.__probeRecording = false;
const all = window.__probeFrames ?? [];
const sorted = [...all].sort((a, b) => a - b);
const at = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : 0);
return {
  frames: all.length,
  max: sorted.length ? sorted[sorted.length - 1] : 0,
  p50: at(0.5),
  p99: at(0.99),
  over50: all.filter((d) => d > 50).length,
  long: all.flatMap((d, i) => (d > 50 ? [`${i}:${Math.round(d)}`] : [])).join(' '),
};
)JS";

void print_frames(const std::string& name, const Json& stats) {
  std::printf(
      "%s_frames %d\n%s_frame_max_ms %.1f\n%s_frame_p50_ms %.1f\n%s_frame_p99_ms %.1f\n"
      "%s_frames_over_50ms %d\n",
      name.c_str(), stats.value("frames", 0), name.c_str(), stats.value("max", 0.0), name.c_str(),
      stats.value("p50", 0.0), name.c_str(), stats.value("p99", 0.0), name.c_str(),
      stats.value("over50", 0));
  const std::string long_frames = stats.value("long", "");
  if (!long_frames.empty())
    std::printf("%s_long_frames_at %s\n", name.c_str(), long_frames.c_str());
}

std::string command_of(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A field of /proc/PID/smaps_rollup or /proc/PID/status, in KiB.
long kib_field(long pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
  return -1;
}

// The web engine's page process, a child of this one.
std::optional<long> web_process() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    if (parent_of(pid) == long(getpid()) && command_of(pid).starts_with("WebKitWebProces"))
      return pid;
  }
  return std::nullopt;
}

void print_memory(const std::string& name, long pid) {
  std::printf("%s_pss_mib %ld\n%s_rss_mib %ld\n%s_peak_rss_mib %ld\n", name.c_str(),
              kib_field(pid, "smaps_rollup", "Pss:") / 1024, name.c_str(),
              kib_field(pid, "status", "VmRSS:") / 1024, name.c_str(),
              kib_field(pid, "status", "VmHWM:") / 1024);
}

// A click with the real pointer on the strong switch, and how long until the switch shows
// its new state; the click lands while whatever the page is doing goes on.
long click_reaction_ms(Harness& h, Pointer& pointer) {
  const JsResult before = h.eval_js("return document.querySelector('" + std::string(kStrongSwitch) +
                                    "').getAttribute('aria-checked');");
  // The form scrolls: the switch is brought into view first, and the form left to come to
  // rest (it settles on whole groups a moment after a scroll).
  const std::string top = "return document.querySelector('" + std::string(kStrongSwitch) +
                          "').getBoundingClientRect().top;";
  h.eval_js("document.querySelector('" + std::string(kStrongSwitch) +
            "').scrollIntoView({ block: 'center', behavior: 'instant' }); return true;");
  for (Json last = h.eval_js(top).value;;) {
    h.pump(300ms);
    const Json now = h.eval_js(top).value;
    if (now == last) break;
    last = now;
  }
  const auto at = h.screen_point_of(kStrongSwitch);
  if (!before.ok || !at) fail("the strong switch is not in view");
  pointer.move_to(*at, 1ms);
  const auto clicked = Clock::now();
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  const std::string flipped = "document.querySelector('" + std::string(kStrongSwitch) +
                              "').getAttribute('aria-checked') !== " + before.value.dump();
  if (!wait_painted(h, flipped, 30s)) fail("the strong switch never reacted");
  return ms_since(clicked);
}

int launch(const fs::path& list) {
  HarnessOptions options;
  options.files = read_lines(list);
  options.wait_for_page = false;
  const auto start = Clock::now();
  Harness h(options);
  if (!wait_painted(h, "document.querySelector('.app-container') !== null", 60s))
    fail("the page never showed");
  const long page_ms = ms_since(start);
  const bool folders = std::ranges::any_of(
      options.files, [](const std::string& path) { return fs::is_directory(path); });
  if (!wait_painted(h, selection_of(options.files.size(), folders), 300s))
    fail("the selection never showed");
  const long shown_ms = ms_since(start);
  std::printf("entries %zu\npage_shown_ms %ld\nselection_shown_ms %ld\nafter_page_ms %ld\n",
              options.files.size(), page_ms, shown_ms, shown_ms - page_ms);
  return 0;
}

// A later launch of the real program, handing `paths` to the window.
class Launch {
 public:
  explicit Launch(const std::vector<std::string>& paths) {
    const char* program = std::getenv("SEALDROP_PROGRAM");
    if (!program) fail("SEALDROP_PROGRAM is not set");
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      execv(program, argv.data());
      _exit(127);
    }
    // The launch ends once it has handed its paths over: when is noted as it happens.
    waiter_ = std::thread([this, start] {
      int status = 0;
      waitpid(pid_, &status, 0);
      ended_ms_ = ms_since(start);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    });
  }
  ~Launch() {
    if (ended_ms_ < 0) kill(pid_, SIGTERM);
    waiter_.join();
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // How long it ran, and its exit status; -1 while it runs.
  long ended_ms() const { return ended_ms_; }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  std::thread waiter_;
  std::atomic<long> ended_ms_ = -1;
  std::atomic<int> status_ = -1;
};

// How many selected folders show their summary: the list's rows are put in the page only in
// view, so the list is scrolled to its last folder first (by script: this reads, it does not
// time a scroll).
std::string last_folder_counted(std::size_t folders) {
  return "(() => { const list = document.querySelector('" + std::string(kSelection) +
         "'); list.scrollTop = " + std::to_string(folders - 1) +
         " * 34; list.dispatchEvent(new Event('scroll'));"
         " const rows = [...list.querySelectorAll('.folder-item')];"
         " const last = rows[rows.length - 1]; return rows.length > 0 && "
         "last.textContent.includes(' · '); })()";
}

void open_one(Harness& h, Page& page, const std::string& name, const fs::path& list) {
  const std::vector<std::string> paths = read_lines(list);
  std::size_t folders = 0;
  for (const auto& path : paths) folders += fs::is_directory(path) ? 1 : 0;
  if (!h.eval_js(kFramesStart).ok) fail("cannot record frames");
  const auto start = Clock::now();
  Launch later(paths);
  if (!wait_painted(h, selection_of(paths.size(), folders > 0), 300s))
    fail("the selection never showed");
  const long shown_ms = ms_since(start);
  std::printf("%s_entries %zu\n%s_folders %zu\n%s_selection_shown_ms %ld\n", name.c_str(),
              paths.size(), name.c_str(), folders, name.c_str(), shown_ms);
  std::printf("%s_later_launch_ended_ms %ld (status %d)\n", name.c_str(), later.ended_ms(),
              later.status());
  // Two clicks, so the switch ends as it began; both while the folders are still counted.
  Pointer pointer(h);
  const long first = click_reaction_ms(h, pointer);
  const long second = click_reaction_ms(h, pointer);
  const long clicked_ms = ms_since(start);
  print_frames(name, h.eval_js(kFramesStop).value);
  std::printf("%s_click_reaction_ms %ld %ld\n%s_clicks_done_ms %ld\n", name.c_str(), first, second,
              name.c_str(), clicked_ms);
  if (folders > 0) {
    if (!wait_painted(h, last_folder_counted(folders), 600s))
      fail("the folders were never counted");
    std::printf("%s_last_folder_counted_ms %ld\n", name.c_str(), ms_since(start));
  }
  page.park_pointer();
}

int open(const fs::path& files, const fs::path& mix) {
  HarnessOptions options;
  options.single_instance = true;
  Harness h(options);
  Page page(h);
  open_one(h, page, "files", files);
  open_one(h, page, "mix", mix);
  return 0;
}

int results(const fs::path& folder, const fs::path& output) {
  Harness h;
  Page page(h);
  h.queue_dialog_answer(Json::array({folder.string()}));
  if (!page.click(kPickFolders)) fail("no folder button");
  if (!wait_painted(h, selection_of(1, true), 30s)) fail("the folder was not taken");
  h.queue_dialog_answer(output.string());
  if (!page.click(sealdrop::e2e::kFolderButton)) fail("no output folder button");
  if (!page.type(sealdrop::e2e::kPassword, "bench-password") ||
      !page.type(sealdrop::e2e::kConfirmation, "bench-password"))
    fail("cannot type the password");
  const JsResult before = h.eval_js(std::string("return ") + sealdrop::e2e::kFinishedBatches + ";");
  const auto start = Clock::now();
  if (!page.click(sealdrop::e2e::kSubmit)) fail("no submit button");
  const std::string finished =
      std::string(sealdrop::e2e::kFinishedBatches) + " > " + before.value.dump();
  if (!wait_painted(h, finished, 3600s)) fail("the batch never finished");
  const long batch_ms = ms_since(start);
  const JsResult rows = h.eval_js("return Number(document.querySelector('" + std::string(kResults) +
                                  "')?.dataset.rows ?? -1);");
  std::printf("batch_ms %ld\nresult_rows %s\n", batch_ms, rows.value.dump().c_str());
  // The memory once the list has settled: the engine may collect what the batch left.
  h.pump(3s);
  const auto web = web_process();
  if (!web) fail("no web process found");
  print_memory("host", long(getpid()));
  print_memory("web", *web);
  // What of the host's is only kept by its allocator, freed but not given back.
  malloc_trim(0);
  print_memory("host_trimmed", long(getpid()));
  std::fflush(stdout);

  // Real wheel turns over the list, each after the last one's frame would have come.
  const auto over = h.screen_point_of(kResults);
  if (!over) fail("the result list is not in view");
  Pointer pointer(h);
  page.park_pointer();
  pointer.move_to(*over, 50ms);
  const JsResult top_before =
      h.eval_js("return document.querySelector('" + std::string(kResults) + "').scrollTop;");
  if (!h.eval_js(kFramesStart).ok) fail("cannot record frames");
  pointer.wheel(200, 16ms);  // steady turns, about a notch a frame
  pointer.wheel(-100, 4ms);  // a fast spin back
  h.pump(300ms);
  const Json frames = h.eval_js(kFramesStop).value;
  const JsResult top_after =
      h.eval_js("const list = document.querySelector('" + std::string(kResults) +
                "'); return [list.scrollTop, list.querySelectorAll('.ant-list-item').length];");
  print_frames("scroll", frames);
  std::printf("scroll_from_px %s\nscroll_to_px %s\nrows_in_page %s\n",
              top_before.value.dump().c_str(), top_after.value[0].dump().c_str(),
              top_after.value[1].dump().c_str());
  print_memory("web_after_scroll", *web);
  // And once the engine has had time to collect what the scrolling left.
  h.pump(10s);
  print_memory("web_settled", *web);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "launch") return launch(args[1]);
    if (args.size() == 3 && args[0] == "open") return open(args[1], args[2]);
    if (args.size() == 3 && args[0] == "results") return results(args[1], args[2]);
  } catch (const Failure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "large_lists_probe: %s\n", failure.what.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "usage: large_lists_probe launch LIST | open FILES MIX | results FOLDER OUTPUT\n");
  return 2;
}
