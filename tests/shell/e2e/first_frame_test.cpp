// The window appears with its page painted. The real program starts under a private Xvfb
// with no compositor, where an unpainted window shows as a flat rectangle (black, for this
// window's transparent background), and the screen where the window goes is read over and
// over from the launch until the page shows: it must only ever hold the bare screen or the
// painted page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {
namespace {

// The 400 x 600 window, centred on the 1280 x 800 screen.
constexpr int kLeft = 440, kTop = 100, kWidth = 400, kHeight = 600;
// The bare screen's colour: anything but what an empty window shows (black or grey).
constexpr unsigned long kRootColour = 0x2a7f3f;
// The page's gradients, icons and texts give thousands of colours; an empty window one.
constexpr std::size_t kPainted = 200;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// How many colours the screen shows where the window goes; 0 when all of it is the bare
// screen.
std::size_t colours_in_window_area(Display* display) {
  const std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(
      display, DefaultRootWindow(display), kLeft, kTop, kWidth, kHeight, AllPlanes, ZPixmap));
  if (!image) return 0;
  std::unordered_set<unsigned long> colours;
  bool bare = true;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y) & 0xffffff;
      colours.insert(pixel);
      bare = bare && pixel == kRootColour;
    }
  return bare ? 0 : colours.size();
}

TEST(FirstFrame, NoEmptyWindowIsEverSeen) {
  VirtualDisplay xvfb;
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(xvfb.name().c_str()));
  ASSERT_TRUE(display);
  const Window root = DefaultRootWindow(display.get());
  XSetWindowBackground(display.get(), root, kRootColour);
  XClearWindow(display.get(), root);
  XSync(display.get(), False);
  ASSERT_EQ(colours_in_window_area(display.get()), 0u);

  const pid_t app = fork();
  if (app == 0) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);  // a window of its own
    execl(SEALDROP_PROGRAM, SEALDROP_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(app, 0);

  std::vector<double> unpainted;  // when the screen was neither bare nor painted (seconds)
  int readings = 0;
  bool painted = false;
  const auto started = std::chrono::steady_clock::now();
  while (!painted && std::chrono::steady_clock::now() - started < 60s) {
    const std::size_t colours = colours_in_window_area(display.get());
    ++readings;
    painted = colours >= kPainted;
    if (colours != 0 && !painted)
      unpainted.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    usleep(5000);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d readings of the screen; the page showed after %.2f s\n", readings, seconds);
  kill(app, SIGTERM);
  waitpid(app, nullptr, 0);

  EXPECT_TRUE(painted) << "the page never showed";
  EXPECT_TRUE(unpainted.empty()) << unpainted.size() << " readings showed an unpainted window, "
                                 << "from " << unpainted.front() << " s to " << unpainted.back()
                                 << " s";
}

}  // namespace
}  // namespace sealdrop::e2e
