#include "e2e/pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {
namespace {

Display* x_display() {
  return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

}  // namespace

void Pointer::move_to(ScreenPoint to, std::chrono::milliseconds settle) {
  XTestFakeMotionEvent(x_display(), -1, to.x, to.y, CurrentTime);
  XFlush(x_display());
  at_ = to;
  harness_.pump(settle);
}

void Pointer::glide_to(ScreenPoint to, int steps) {
  const ScreenPoint from = at_;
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

}  // namespace sealdrop::e2e
