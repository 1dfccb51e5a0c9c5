/*
 * Sends fake X input through XTest on GDK's default display, flushing each event so the server
 * gets it at once, then pumps the harness's loop to let it be handled. The last position moved to
 * is remembered, so a glide starts from it.
 */
#include "e2e/pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cstdlib>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {
namespace {

Display* x_display() {
  return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

}  // namespace

void Pointer::move_to(ScreenPoint to, std::chrono::milliseconds settle) {
  // A screen number of -1 means the current screen.
  XTestFakeMotionEvent(x_display(), -1, to.x, to.y, CurrentTime);
  XFlush(x_display());
  at_ = to;
  harness_.pump(settle);
}

void Pointer::glide_to(ScreenPoint to, int steps) {
  const ScreenPoint from = at_;
  // Integer steps: from (0,0) to (100,50) in 8 steps, the first is (12,6) and the last lands
  // exactly on the target.
  for (int i = 1; i <= steps; ++i)
    move_to({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
}

void Pointer::press(std::chrono::milliseconds settle) {
  XTestFakeButtonEvent(x_display(), 1, True, CurrentTime);
  XFlush(x_display());
  harness_.pump(settle);
}

void Pointer::release(std::chrono::milliseconds settle) {
  XTestFakeButtonEvent(x_display(), 1, False, CurrentTime);
  XFlush(x_display());
  harness_.pump(settle);
}

void Pointer::click(ScreenPoint at) {
  move_to(at);
  press();
  release();
}

void Pointer::wheel(int notches, std::chrono::milliseconds settle) {
  // X reports wheel turns as presses of buttons 4 (up) and 5 (down).
  const unsigned button = notches < 0 ? 4 : 5;
  // Each notch is one press and release; zero notches send nothing.
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(x_display(), button, True, CurrentTime);
    XTestFakeButtonEvent(x_display(), button, False, CurrentTime);
    XFlush(x_display());
    harness_.pump(settle);
  }
}

}  // namespace sealdrop::e2e
