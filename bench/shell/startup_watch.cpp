// Starts a program under the X display and watches its window from outside, as the user
// sees it: the screen where the window is, read from the X server every 2 ms. Driven by
// bench/shell/startup.sh, which documents the method.
//
//   startup_watch [--strip H] [--click X,Y] [--calibrate FILE] [--interact FILE] -- PROGRAM...
//
// Without --interact: waits until the window's top H pixels (the title bar, less its rounded
// ends) have settled,
// and prints `first_frame_ms`: the first reading that showed them as they settled, from just
// before the program's exec. Then `pss_kib`: the proportional memory of the program and
// every process below it. With --calibrate and --click (window coordinates), it then clicks
// there and writes FILE: the settled title bar, and the region the click changed with how
// it looked afterwards; and prints `settled_click_ms`, how long that click took to show
// its full effect on the settled page.
// With --interact FILE (written by a calibrating run of the same program): moves the pointer
// to the point before the start, and from the first frame on clicks there every 20 ms until
// the region shows the click's effect: prints `first_frame_ms` and `interactive_ms`.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "proc_parent.hpp"

namespace {

using sealdrop::bench::parent_of;

// The bare screen's colour, so that a window that is not yet shown is easy to tell apart.
constexpr unsigned long kRootColour = 0x2a7f3f;
constexpr long kPollNs = 2'000'000;
constexpr long kClickEveryNs = 20'000'000;
// The title bar counts as settled once unchanged this long after it first showed.
constexpr long long kSettleNs = 1'500'000'000;
constexpr long long kGiveUpNs = 60'000'000'000;
// The title bar is read without its ends: the window's rounded corners may take their final
// shape later than the page's first frame, and are not what shows the page.
constexpr int kCornerInset = 16;

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void sleep_ns(long ns) {
  const timespec pause{0, ns};
  nanosleep(&pause, nullptr);
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageDestroyer>;

// A window that goes away while it is read must not end the watcher.
int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

Image grab(Display* display, const Rect& area) {
  return Image(XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                         unsigned(area.height), AllPlanes, ZPixmap));
}

std::uint64_t fingerprint(const XImage& image) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over the pixels' colours
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t pixel = std::uint32_t(XGetPixel(const_cast<XImage*>(&image), x, y) & 0xffffff);
      for (int b = 0; b < 3; ++b, pixel >>= 8) {
        hash ^= pixel & 0xff;
        hash *= 0x100000001b3ULL;
      }
    }
  return hash;
}

bool all_bare(const XImage& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((XGetPixel(const_cast<XImage*>(&image), x, y) & 0xffffff) != kRootColour) return false;
  return true;
}

// The program's window: the largest viewable top-level window on the screen.
std::optional<Rect> find_window(Display* display) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return std::nullopt;
  std::optional<Rect> best;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.c_class != InputOutput) continue;
    if (attributes.width < 100 || attributes.height < 100) continue;
    if (!best || attributes.width * attributes.height > best->width * best->height)
      best = Rect{attributes.x, attributes.y, attributes.width, attributes.height};
  }
  if (children) XFree(children);
  return best;
}

// The process and every process below it (the web engine's processes).
std::set<long> family_of(long top) {
  std::set<long> family{top};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::stol(name);
      if (!family.contains(pid) && family.contains(parent_of(pid)))
        grew = family.insert(pid).second;
    }
  }
  return family;
}

long pss_kib(long pid) {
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

struct Calibration {
  int strip = 36;
  std::uint64_t strip_print = 0;
  int click_x = -1, click_y = -1;  // window coordinates
  Rect effect;                     // window coordinates; empty when the click changed nothing
  std::uint64_t effect_print = 0;
};

bool write_calibration(const std::string& path, const Calibration& c) {
  std::ofstream out(path);
  out << "strip " << c.strip << ' ' << c.strip_print << '\n'
      << "click " << c.click_x << ' ' << c.click_y << '\n'
      << "effect " << c.effect.x << ' ' << c.effect.y << ' ' << c.effect.width << ' '
      << c.effect.height << ' ' << c.effect_print << '\n';
  return bool(out);
}

std::optional<Calibration> read_calibration(const std::string& path) {
  std::ifstream in(path);
  Calibration c;
  std::string word;
  in >> word >> c.strip >> c.strip_print;
  if (word != "strip") return std::nullopt;
  in >> word >> c.click_x >> c.click_y;
  if (word != "click") return std::nullopt;
  in >> word >> c.effect.x >> c.effect.y >> c.effect.width >> c.effect.height >> c.effect_print;
  if (word != "effect" || !in) return std::nullopt;
  return c;
}

// The bounding box of the pixels that differ between two images of the same size.
Rect difference(const XImage& a, const XImage& b) {
  int left = a.width, top = a.height, right = -1, bottom = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (XGetPixel(const_cast<XImage*>(&a), x, y) != XGetPixel(const_cast<XImage*>(&b), x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

Rect on_screen(const Rect& window, const Rect& part) {
  return {window.x + part.x, window.y + part.y, part.width, part.height};
}

void click_at(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

// Reads `area` until it has stayed the same for `quiet`, at most `limit`; the last reading.
Image wait_until_still(Display* display, const Rect& area, long long quiet, long long limit) {
  Image last = grab(display, area);
  std::uint64_t print = last ? fingerprint(*last) : 0;
  long long since = now_ns();
  const long long end = since + limit;
  while (now_ns() - since < quiet && now_ns() < end) {
    sleep_ns(20'000'000);
    Image next = grab(display, area);
    if (!next) continue;
    const std::uint64_t next_print = fingerprint(*next);
    if (next_print != print) print = next_print, since = now_ns();
    last = std::move(next);
  }
  return last;
}

struct Options {
  int strip = 36;
  int click_x = -1, click_y = -1;
  std::string calibrate, interact;
  std::vector<char*> program;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (option == "--strip") {
      options.strip = std::atoi(value);
    } else if (option == "--click") {
      if (std::sscanf(value, "%d,%d", &options.click_x, &options.click_y) != 2) return std::nullopt;
    } else if (option == "--calibrate") {
      options.calibrate = value;
    } else if (option == "--interact") {
      options.interact = value;
    } else {
      return std::nullopt;
    }
  }
  for (++i; i < argc; ++i) options.program.push_back(argv[i]);
  if (options.program.empty() || options.strip <= 0) return std::nullopt;
  options.program.push_back(nullptr);
  return options;
}

class Child {
 public:
  explicit Child(std::vector<char*>& program) {
    // Where the child notes the time just before its exec.
    started_ = static_cast<long long*>(mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *started_ = 0;
    pid_ = fork();
    if (pid_ == 0) {
      *started_ = now_ns();
      execvp(program[0], program.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      const std::set<long> family = family_of(pid_);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      sleep_ns(100'000'000);
      for (const long pid : family)  // web engine processes left behind
        if (pid != pid_ && parent_of(pid) >= 0) kill(pid_t(pid), SIGKILL);
    }
    munmap(started_, sizeof(long long));
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }
  long long ms_since_start(long long at) const { return (at - *started_) / 1'000'000; }

 private:
  pid_t pid_ = -1;
  long long* started_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: startup_watch [--strip H] [--click X,Y] [--calibrate FILE] "
                 "[--interact FILE] -- PROGRAM [ARGS...]\n");
    return 2;
  }
  std::optional<Calibration> calibration;
  if (!options->interact.empty()) {
    calibration = read_calibration(options->interact);
    if (!calibration || calibration->effect.empty()) {
      std::fprintf(stderr, "startup_watch: %s holds no click effect to look for\n",
                   options->interact.c_str());
      return 2;
    }
  }
  const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(nullptr));
  Display* display = owned.get();
  if (!display) {
    std::fprintf(stderr, "startup_watch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(&ignore_x_errors);
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, kRootColour);
  XClearWindow(display, root);
  const int strip_height = calibration ? calibration->strip : options->strip;
  // Off the window's place; an interacting run moves it over the control as soon as the
  // window exists, before it shows.
  XTestFakeMotionEvent(display, -1, 0, 0, CurrentTime);
  XSync(display, False);

  Child child(options->program);
  if (child.pid() <= 0) return 1;

  // Every reading of the title bar: when, and what it showed.
  std::vector<std::pair<long long, std::uint64_t>> readings;
  readings.reserve(1 << 15);
  std::optional<Rect> window;
  long long first_showing = 0, last_change = 0, last_click = 0, interactive = 0;
  long long first_frame = 0;
  std::uint64_t last_print = 0;
  Image effect_before;
  const long long give_up = now_ns() + kGiveUpNs;
  while (now_ns() < give_up && child.running()) {
    sleep_ns(kPollNs);
    if (!window) {
      window = find_window(display);
      if (!window) continue;
      if (calibration)
        XTestFakeMotionEvent(display, -1, window->x + calibration->click_x,
                             window->y + calibration->click_y, CurrentTime);
    }
    const Image strip = grab(display, {window->x + kCornerInset, window->y,
                                       window->width - 2 * kCornerInset, strip_height});
    if (!strip) continue;
    const long long at = now_ns();
    const std::uint64_t print = fingerprint(*strip);
    readings.emplace_back(at, print);
    if (!first_showing) {
      if (all_bare(*strip)) continue;
      first_showing = last_change = at;
      last_print = print;
    } else if (print != last_print) {
      last_print = print, last_change = at;
    }
    if (!calibration) {
      if (at - last_change >= kSettleNs) break;
      continue;
    }
    // Interacting: the first frame is known from the calibration; then click until the
    // click's effect shows.
    if (!first_frame && print == calibration->strip_print) first_frame = at;
    if (!first_frame) continue;
    if (at - last_click >= kClickEveryNs) {
      click_at(display, window->x + calibration->click_x, window->y + calibration->click_y);
      last_click = at;
    }
    const Image effect = grab(display, on_screen(*window, calibration->effect));
    if (effect && fingerprint(*effect) == calibration->effect_print) {
      interactive = now_ns();
      break;
    }
  }
  if (!first_showing) {
    std::fprintf(stderr, "startup_watch: the window never showed\n");
    return 1;
  }

  if (calibration) {
    if (first_frame) std::printf("first_frame_ms %lld\n", child.ms_since_start(first_frame));
    if (!interactive) {
      std::fprintf(stderr, "startup_watch: the click never took effect\n");
      return 1;
    }
    std::printf("interactive_ms %lld\n", child.ms_since_start(interactive));
    return 0;
  }

  // The first reading that showed the title bar as it settled.
  const auto settled =
      std::ranges::find(readings, last_print, &std::pair<long long, std::uint64_t>::second);
  std::printf("first_frame_ms %lld\n", child.ms_since_start(settled->first));
  std::printf("pss_kib %ld\n", [&] {
    long total = 0;
    for (const long pid : family_of(child.pid())) total += pss_kib(pid);
    return total;
  }());
  std::fflush(stdout);

  if (options->calibrate.empty()) return 0;
  Calibration out;
  out.strip = strip_height;
  out.strip_print = last_print;
  out.click_x = options->click_x, out.click_y = options->click_y;
  if (out.click_x >= 0) {
    // The clicked control itself changes as it is hovered and pressed: only what changes
    // below it counts as the click's effect.
    const int below = std::min(out.click_y + 20, window->height - 1);
    const Rect form{window->x, window->y + below, window->width, window->height - below};
    XTestFakeMotionEvent(display, -1, window->x + out.click_x, window->y + out.click_y,
                         CurrentTime);
    XFlush(display);
    const Image before = wait_until_still(display, form, 500'000'000, 5'000'000'000);
    const long long clicked = now_ns();
    click_at(display, window->x + out.click_x, window->y + out.click_y);
    // Every reading of the form after the click, until it has stayed the same for 0.5 s.
    std::vector<std::pair<long long, std::uint64_t>> after_click;
    Image after;
    for (long long since = now_ns();
         now_ns() - since < 500'000'000 && now_ns() - clicked < 5'000'000'000;) {
      sleep_ns(kPollNs);
      Image next = grab(display, form);
      if (!next) continue;
      const std::uint64_t print = fingerprint(*next);
      if (after_click.empty() || print != after_click.back().second) since = now_ns();
      after_click.emplace_back(now_ns(), print);
      after = std::move(next);
    }
    if (before && after) {
      const Rect changed = difference(*before, *after);
      if (!changed.empty()) {
        out.effect = {changed.x, below + changed.y, changed.width, changed.height};
        const Image region = grab(display, on_screen(*window, out.effect));
        if (region) out.effect_print = fingerprint(*region);
        const auto shown = std::ranges::find(after_click, after_click.back().second,
                                             &std::pair<long long, std::uint64_t>::second);
        std::printf("settled_click_ms %lld\n", (shown->first - clicked) / 1'000'000);
      }
    }
  }
  if (!write_calibration(options->calibrate, out)) {
    std::fprintf(stderr, "startup_watch: cannot write %s\n", options->calibrate.c_str());
    return 1;
  }
  return 0;
}
