/*
 * Sends real key presses through the X test extension on the display GDK opened. Text is first
 * mapped to keycodes and Shift levels, and nothing goes out unless every character maps. Each
 * stroke is then pressed, released and flushed, and the harness pumps its main loop between
 * strokes.
 */
#include "e2e/keyboard.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <optional>
#include <vector>

namespace sealdrop::e2e {
namespace {

Display* x_display() {
  return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

struct Stroke {
  KeyCode code = 0;
  bool shift = false;
};

// The key for a keysym on the first group, at level one or two (Shift).
std::optional<Stroke> stroke_for(KeySym symbol) {
  Display* display = x_display();
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return std::nullopt;
  // Group 0, level 0 is the unshifted character and level 1 the Shift one. A keysym reachable only
  // through another group or level gives no stroke.
  if (XkbKeycodeToKeysym(display, code, 0, 0) == symbol) return Stroke{code, false};
  if (XkbKeycodeToKeysym(display, code, 0, 1) == symbol) return Stroke{code, true};
  return std::nullopt;
}

void send(const Stroke& stroke) {
  Display* display = x_display();
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  // Shift is held around both the press and the release, so the app reads the shifted character.
  if (stroke.shift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
  XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
  if (stroke.shift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  // Flushing makes each key leave now, in order, rather than when Xlib's buffer fills.
  XFlush(display);
}

}  // namespace

bool Keyboard::type(std::string_view text, std::chrono::milliseconds gap) {
  std::vector<Stroke> strokes;
  for (const char c : text) {
    // Printable ASCII keysyms are the characters' own codes.
    if (c < 0x20 || c > 0x7e) return false;
    const auto stroke = stroke_for(static_cast<KeySym>(c));
    if (!stroke) return false;
    strokes.push_back(*stroke);
  }
  for (const Stroke& stroke : strokes) {
    send(stroke);
    if (gap.count() > 0) harness_.pump(gap);
  }
  return true;
}

bool Keyboard::press(unsigned long keysym) {
  const auto stroke = stroke_for(keysym);
  if (stroke) send(*stroke);
  return stroke.has_value();
}

}  // namespace sealdrop::e2e
