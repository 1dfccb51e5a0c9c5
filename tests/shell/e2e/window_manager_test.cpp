// The frameless window under a real window manager, driven with the real pointer and
// keyboard: maximise from the title bar, moves, resizing from the edges, the file dialog.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/pointer.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;  // the harness's Xvfb screen

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}

Display* x_display() {
  return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

GtkWindow* main_window() {
  return shell::gtk::gtk_window(harness().app(), "main");
}

// The main window as the X server has it now, not as GTK last heard.
Size x_size() {
  const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(main_window())));
  XWindowAttributes attributes{};
  XSync(x_display(), False);
  XGetWindowAttributes(x_display(), xid, &attributes);
  return {attributes.width, attributes.height};
}

ScreenPoint x_origin() {
  const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(main_window())));
  int x = 0, y = 0;
  Window child = 0;
  XSync(x_display(), False);
  XTranslateCoordinates(x_display(), xid, DefaultRootWindow(x_display()), 0, 0, &x, &y, &child);
  return {x, y};
}

// Runs the main loop until the window has the size (and the page has taken it).
bool wait_for_size(Size size, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (x_size() == size) return true;
    harness().pump(50ms);
  }
  return false;
}

// A point of the title bar that drags the window: the element under it carries the mark
// itself, as the page's empty title-bar area does.
std::optional<ScreenPoint> drag_region_point() {
  const JsResult found = harness().eval_js(R"JS(
    const bar = document.querySelector('.titlebar');
    if (!bar) return null;
    const r = bar.getBoundingClientRect();
    const y = r.top + r.height / 2;
    for (let x = r.left + 20; x < r.right; x += 4) {
      const hit = document.elementFromPoint(x, y);
      const mark = hit && hit.getAttribute('data-sealdrop-drag-region');
      if (mark !== null && mark !== 'false') return [x, y];
    }
    return null;
  )JS");
  if (!found.ok || !found.value.is_array()) return std::nullopt;
  const ScreenPoint origin = x_origin();
  return ScreenPoint{origin.x + int(found.value[0].get<double>()),
                     origin.y + int(found.value[1].get<double>())};
}

class UnderWindowManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.wait_for("document.querySelector('.titlebar') !== null", 20s));
    restore_window();
  }

  // The window as the program opens it, and the pointer off it.
  void restore_window() {
    if (gtk_window_is_maximized(main_window())) gtk_window_unmaximize(main_window());
    gtk_window_resize(main_window(), 400, 600);
    gtk_window_move(main_window(), (kScreenWidth - 400) / 2, (kScreenHeight - 600) / 2);
    ASSERT_TRUE(wait_for_size({400, 600})) << x_size();
    pointer.move_to({5, 5});
  }

  void double_click(ScreenPoint at, std::chrono::milliseconds gap) {
    pointer.move_to(at);
    pointer.press(5ms);
    pointer.release(gap);
    pointer.press(5ms);
    pointer.release(30ms);
  }

  Harness& h = harness();
  Pointer pointer{h};
};

TEST_F(UnderWindowManager, DoubleClickOnTheTitleBarTogglesMaximise) {
  // Quick and slow double clicks, the press and release of each click as close as XTest
  // makes them.
  for (const auto gap : {40ms, 250ms}) {
    SCOPED_TRACE(testing::Message() << "gap " << gap.count() << " ms");
    const auto spot = drag_region_point();
    ASSERT_TRUE(spot);
    double_click(*spot, gap);
    EXPECT_TRUE(wait_for_size({kScreenWidth, kScreenHeight})) << x_size();
    EXPECT_TRUE(gtk_window_is_maximized(main_window()));

    // Past the toolkit's triple-click time: a double click of its own, not a third click.
    h.pump(1000ms);
    const auto restore_spot = drag_region_point();
    ASSERT_TRUE(restore_spot);
    double_click(*restore_spot, gap);
    EXPECT_TRUE(wait_for_size({400, 600})) << x_size();
    h.pump(1000ms);
    EXPECT_FALSE(gtk_window_is_maximized(main_window()));
  }
}

TEST_F(UnderWindowManager, PressAndDragOnTheTitleBarMovesTheWindow) {
  const auto spot = drag_region_point();
  ASSERT_TRUE(spot);
  const ScreenPoint before = x_origin();
  pointer.move_to(*spot);
  pointer.press();
  pointer.glide_to({spot->x + 90, spot->y + 60}, 12);
  pointer.release(200ms);
  const ScreenPoint after = x_origin();
  EXPECT_EQ(after.x - before.x, 90);
  EXPECT_EQ(after.y - before.y, 60);
  EXPECT_EQ(x_size(), (Size{400, 600}));
  EXPECT_FALSE(gtk_window_is_maximized(main_window()));
}

TEST_F(UnderWindowManager, SingleClickOnTheTitleBarLeavesTheWindowAlone) {
  const auto spot = drag_region_point();
  ASSERT_TRUE(spot);
  const ScreenPoint before = x_origin();
  pointer.click(*spot);
  h.pump(600ms);  // past the double-click time
  // The window manager holds no move: a click elsewhere reaches the page.
  const JsResult armed = h.eval_js(
      "window.__e2eClicks = 0; document.addEventListener('mousedown', () => "
      "window.__e2eClicks++); return null;");
  ASSERT_TRUE(armed.ok);
  pointer.click({before.x + 200, before.y + 300});
  EXPECT_TRUE(h.wait_for("window.__e2eClicks === 1", 2s));
  EXPECT_EQ(x_origin().x, before.x);
  EXPECT_EQ(x_origin().y, before.y);
  EXPECT_EQ(x_size(), (Size{400, 600}));
}

TEST_F(UnderWindowManager, DoubleClickOnTheMarkAndTheTitleTogglesMaximise) {
  for (const char* part : {".titlebar-icon", ".titlebar-title"}) {
    SCOPED_TRACE(part);
    const auto spot = h.screen_point_of(part);
    ASSERT_TRUE(spot);
    double_click(*spot, 40ms);
    EXPECT_TRUE(wait_for_size({kScreenWidth, kScreenHeight})) << x_size();
    EXPECT_TRUE(gtk_window_is_maximized(main_window()));

    h.pump(1000ms);  // past the toolkit's triple-click time
    const auto restore_spot = h.screen_point_of(part);
    ASSERT_TRUE(restore_spot);
    double_click(*restore_spot, 40ms);
    EXPECT_TRUE(wait_for_size({400, 600})) << x_size();
    h.pump(1000ms);
    EXPECT_FALSE(gtk_window_is_maximized(main_window()));
  }
}

// Asks the window manager to maximise or restore the window, as its own key bindings and
// pagers do, without the program's part.
void window_manager_maximize(bool maximize) {
  Display* display = x_display();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(main_window())));
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = maximize ? 1 : 0;  // add or remove
  event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 2;  // from a pager
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

TEST_F(UnderWindowManager, MaximiseButtonTellsTheWindowsState) {
  constexpr char kButton[] = ".titlebar-right .titlebar-btn:nth-child(4)";
  const auto shows = [&](const char* name, const char* icon) {
    return h.wait_for(std::string("(() => { const b = document.querySelector('") + kButton +
                      "'); return b?.getAttribute('aria-label') === '" + name +
                      "' && !!b.querySelector('.anticon-" + icon + "'); })()");
  };
  ASSERT_TRUE(shows("最大化", "border"));

  // The window manager maximises and restores the window on its own.
  window_manager_maximize(true);
  ASSERT_TRUE(wait_for_size({kScreenWidth, kScreenHeight})) << x_size();
  EXPECT_TRUE(shows("还原", "block"));
  window_manager_maximize(false);
  ASSERT_TRUE(wait_for_size({400, 600})) << x_size();
  EXPECT_TRUE(shows("最大化", "border"));

  // The button itself, clicked with the pointer.
  const auto button = h.screen_point_of(kButton);
  ASSERT_TRUE(button);
  pointer.click(*button);
  ASSERT_TRUE(wait_for_size({kScreenWidth, kScreenHeight})) << x_size();
  EXPECT_TRUE(shows("还原", "block"));
  const auto restore = h.screen_point_of(kButton);
  ASSERT_TRUE(restore);
  pointer.click(*restore);
  ASSERT_TRUE(wait_for_size({400, 600})) << x_size();
  EXPECT_TRUE(shows("最大化", "border"));
}

// The cursor X shows under the pointer: the innermost window's own, or the nearest
// parent's.
GdkCursorType cursor_under_pointer() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  int x = 0, y = 0;
  GdkWindow* window = gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), &x, &y);
  for (; window; window = gdk_window_get_parent(window))
    if (GdkCursor* cursor = gdk_window_get_cursor(window))
      return gdk_cursor_get_cursor_type(cursor);
  return GDK_BLANK_CURSOR;
}

TEST_F(UnderWindowManager, EdgesAndCornersResizeDownToTheMinimum) {
  enum class Grip { right, bottom, left, top, bottom_right, top_left };
  const struct {
    const char* name;
    Grip grip;
    int dx, dy;
    GdkCursorType cursor;
    Size expected;
  } cases[] = {
      {"right edge outwards", Grip::right, 120, 0, GDK_RIGHT_SIDE, {520, 600}},
      {"bottom edge outwards", Grip::bottom, 0, 70, GDK_BOTTOM_SIDE, {400, 670}},
      {"left edge outwards", Grip::left, -60, 0, GDK_LEFT_SIDE, {460, 600}},
      {"bottom-right corner outwards",
       Grip::bottom_right,
       80,
       60,
       GDK_BOTTOM_RIGHT_CORNER,
       {480, 660}},
      {"right edge inwards stops at the minimum", Grip::right, -100, 0, GDK_RIGHT_SIDE, {400, 600}},
      {"bottom-right corner inwards stops at the minimum",
       Grip::bottom_right,
       -90,
       -120,
       GDK_BOTTOM_RIGHT_CORNER,
       {400, 600}},
      {"top-left corner inwards stops at the minimum",
       Grip::top_left,
       50,
       50,
       GDK_TOP_LEFT_CORNER,
       {400, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore_window();
    const ScreenPoint o = x_origin();
    const Size s = x_size();
    const ScreenPoint grip = [&]() -> ScreenPoint {
      switch (c.grip) {
        case Grip::right: return {o.x + s.width - 2, o.y + s.height / 2};
        case Grip::bottom: return {o.x + s.width / 2, o.y + s.height - 2};
        case Grip::left: return {o.x + 1, o.y + s.height / 2};
        case Grip::top: return {o.x + s.width / 2, o.y + 1};
        case Grip::bottom_right: return {o.x + s.width - 3, o.y + s.height - 3};
        case Grip::top_left: return {o.x + 3, o.y + 3};
      }
      return o;
    }();
    pointer.move_to(grip, 100ms);
    EXPECT_EQ(cursor_under_pointer(), c.cursor);
    pointer.press();
    pointer.glide_to({grip.x + c.dx, grip.y + c.dy}, 10);
    pointer.release(200ms);
    EXPECT_TRUE(wait_for_size(c.expected)) << x_size();
    EXPECT_FALSE(gtk_window_is_maximized(main_window()));
  }
}

// Real key presses through XTest, into whichever window has the keyboard focus.
void press_key(KeySym symbol, KeySym modifier = NoSymbol) {
  Display* x = x_display();
  const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(x, modifier);
  if (held) XTestFakeKeyEvent(x, held, True, CurrentTime);
  const KeyCode code = XKeysymToKeycode(x, symbol);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  if (held) XTestFakeKeyEvent(x, held, False, CurrentTime);
  XFlush(x);
  harness().pump(20ms);
}

// Letters, digits and "/.-" (a temporary folder's path), on the US layout Xvfb starts with.
void type_text(const std::string& text) {
  for (const char c : text) {
    const KeySym symbol = c == '/'   ? XK_slash
                          : c == '.' ? XK_period
                          : c == '-'
                              ? XK_minus
                              : XStringToKeysym(std::string(1, char(g_ascii_tolower(c))).c_str());
    press_key(symbol, g_ascii_isupper(c) ? XK_Shift_L : NoSymbol);
  }
}

GtkWindow* open_file_chooser() {
  GtkWindow* found = nullptr;
  g_autoptr(GList) windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)) &&
        gtk_window_is_active(GTK_WINDOW(item->data)))
      found = GTK_WINDOW(item->data);
  return found;
}

// Every critical GLib or GTK logs while it lives, each still shown on stderr as usual.
class CriticalLog {
 public:
  CriticalLog() { previous_ = g_log_set_default_handler(&CriticalLog::record, this); }
  ~CriticalLog() { g_log_set_default_handler(previous_, nullptr); }
  CriticalLog(const CriticalLog&) = delete;
  CriticalLog& operator=(const CriticalLog&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  static void record(const char* domain, GLogLevelFlags level, const char* message, gpointer self) {
    if (level & G_LOG_LEVEL_CRITICAL)
      static_cast<CriticalLog*>(self)->messages_.push_back(std::string(domain ? domain : "") +
                                                           ": " + message);
    g_log_default_handler(domain, level, message, nullptr);
  }

  GLogFunc previous_ = nullptr;
  std::vector<std::string> messages_;
};

class FileDialog : public UnderWindowManager {
 protected:
  // The dialog leaves a clean log.
  void TearDown() override { EXPECT_EQ(criticals.messages(), std::vector<std::string>{}); }

  // Opens the real dialog from the page; its answer lands in window.__e2eDialog.
  GtkWindow* open_from_page() {
    const JsResult started = h.eval_js(R"JS(
      window.__e2eDialog = undefined;
      window.__SEALDROP__.invoke('plugin:dialog|open', { options: { title: 'e2e' } })
        .then((value) => { window.__e2eDialog = { value }; },
              (error) => { window.__e2eDialog = { error: String(error) }; });
      return null;
    )JS");
    EXPECT_TRUE(started.ok) << started.value;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!open_file_chooser() && std::chrono::steady_clock::now() < deadline) h.pump(50ms);
    h.pump(300ms);  // the chooser fills its first folder
    return open_file_chooser();
  }

  CriticalLog criticals;
  TempDir dir;
};

TEST_F(FileDialog, ATypedPathIsPickedAndEscapeCancels) {
  const fs::path picked = dir.path() / "pick.txt";
  write_file(picked, {'x'});

  ASSERT_TRUE(open_from_page()) << "no file chooser came up";
  press_key(XK_l, XK_Control_L);  // the location field
  h.pump(200ms);
  type_text(picked.string());
  h.pump(200ms);
  press_key(XK_Return);
  ASSERT_TRUE(h.wait_for("window.__e2eDialog !== undefined"));
  EXPECT_EQ(h.eval_js("return window.__e2eDialog;").value, Json({{"value", picked.string()}}));

  ASSERT_TRUE(open_from_page()) << "no file chooser came up the second time";
  press_key(XK_Escape);
  ASSERT_TRUE(h.wait_for("window.__e2eDialog !== undefined"));
  EXPECT_EQ(h.eval_js("return window.__e2eDialog;").value, Json({{"value", nullptr}}));
}

}  // namespace
}  // namespace sealdrop::e2e
