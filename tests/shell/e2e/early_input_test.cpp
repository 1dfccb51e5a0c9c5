// Input given the moment the window first shows its page is not lost. Each case starts the
// app afresh (one case per process) and reads the window's title bar from the X server
// until the page shows; then, at once, it clicks, types or drops with real X input, and
// checks that each took effect once the page reacts. A page that shows a screen before it
// can handle input must either handle that input later or not be on the screen yet. The
// cases of clicks and keys hold the page's main script back until the prerendered screen has
// been given all of their input, so that it is the replay of that input that they check.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "e2e/drag_source.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/keyboard.hpp"
#include "e2e/page_parts.hpp"
#include "e2e/pointer.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

constexpr char kDecryptTab[] = ".mode-tabs .ant-tabs-tab[data-node-key=\"decrypt\"]";

// The bare screen's colour: anything but what an empty window shows (black or grey).
constexpr unsigned long kRootColour = 0x2a7f3f;
// The title bar's text and icons give dozens of colours; an empty window one.
constexpr std::size_t kPainted = 16;
constexpr int kStripHeight = 30;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// Reads what the screen shows at the top of the main window, over a connection of its own.
class TitleBarWatch {
 public:
  explicit TitleBarWatch(Harness& h) : h_(h), display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    const Window root = DefaultRootWindow(display_.get());
    XSetWindowBackground(display_.get(), root, kRootColour);
    XClearWindow(display_.get(), root);
    XSync(display_.get(), False);
  }

  // Runs the app's main loop in 2 ms steps until the title bar shows on the screen.
  bool wait_until_shown(std::chrono::milliseconds timeout) {
    if (!display_) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (colours_in_title_bar() >= kPainted) return true;
      h_.pump(2ms);
    }
    return false;
  }

 private:
  std::size_t colours_in_title_bar() {
    GtkWindow* window = shell::gtk::gtk_window(h_.app(), "main");
    GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!gdk) return 0;
    const ScreenPoint origin = h_.window_origin();
    const std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display_.get(), DefaultRootWindow(display_.get()), origin.x, origin.y,
                  unsigned(gdk_window_get_width(gdk)), kStripHeight, AllPlanes, ZPixmap));
    if (!image) return 0;
    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        colours.insert(XGetPixel(image.get(), x, y) & 0xffffff);
    colours.erase(kRootColour);
    return colours.size();
  }

  Harness& h_;
  std::unique_ptr<Display, DisplayCloser> display_;
};

// Put in the page before its own scripts: holds the page's main script back until the test
// lets it go (window.__releaseMain), and counts the key presses and clicks the page is given
// (window.__seenInput), so that a test can give input to the prerendered screen, see it
// taken, and only then let the page become live.
constexpr char kHoldMainScript[] = R"JS((() => {
  const append = Element.prototype.append;
  let held = null;
  Element.prototype.append = function (...nodes) {
    if (this === document.head &&
        nodes.some((n) => n instanceof HTMLScriptElement && n.type === 'module')) {
      held = () => append.apply(this, nodes);
      return;
    }
    return append.apply(this, nodes);
  };
  window.__releaseMain = () => {
    Element.prototype.append = append;
    if (held) held();
    return held !== null;
  };
  const seen = { keys: 0, clicks: 0 };
  window.__seenInput = seen;
  window.addEventListener('keydown', () => (seen.keys += 1), true);
  window.addEventListener('click', () => (seen.clicks += 1), true);
})();)JS";

class EarlyInput : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    HarnessOptions options;
    options.wait_for_page = false;
    set_harness_options(options);
  }

  void SetUp() override {
    static bool started = false;
    ASSERT_FALSE(std::exchange(started, true))
        << "every case needs an app that has just started: run one case per process "
           "(--gtest_filter), as CTest does";
  }

  // Returns as soon as the window first shows its page.
  void start_app() {
    Harness& started = harness();
    TitleBarWatch watch(started);
    ASSERT_TRUE(watch.wait_until_shown(30s)) << "the window never showed its page";
  }

  // Where the elements are, asked of the page from its first content on and kept, so that
  // input can be given the moment the window shows: it lands on the prerendered screen, before
  // the page's own script is live. (A question asked once the window shows would be answered
  // only once that script has run.)
  std::vector<ScreenPoint> points_before_shown(const std::vector<std::string>& selectors) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto points = points_of(selectors); !points.empty()) return points;
      h.pump(2ms);
    }
    return {};
  }

  std::vector<ScreenPoint> points_of(const std::vector<std::string>& selectors) {
    const JsResult found =
        h.eval_js("return " + Json(selectors).dump() +
                  ".map((s) => { const e = document.querySelector(s); if (!e) return null;"
                  " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + "
                  "r.height / 2]; });");
    std::vector<ScreenPoint> points;
    if (!found.ok || !found.value.is_array()) return points;
    const ScreenPoint origin = h.window_origin();
    for (const Json& point : found.value) {
      if (!point.is_array()) return {};
      points.push_back(
          {origin.x + int(point[0].get<double>()), origin.y + int(point[1].get<double>())});
    }
    return points;
  }

  // A click with no pause around it.
  void click_now(Pointer& pointer, ScreenPoint at) {
    pointer.move_to(at, 1ms);
    pointer.press(1ms);
    pointer.release(1ms);
  }

  // Call first: the page has not been given a turn of the main loop yet, so its document
  // does not exist and the script reaches it.
  void hold_main_script() {
    WebKitWebView* view = shell::gtk::web_view(h.app(), "main");
    ASSERT_TRUE(view);
    WebKitUserScript* script =
        webkit_user_script_new(kHoldMainScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
  }

  // Once the screen has been given `keys` key presses and `clicks` clicks, lets the page's
  // main script run; the page then replays them.
  void release_main_script_after(int keys, int clicks) {
    ASSERT_TRUE(h.wait_for("window.__seenInput.keys >= " + std::to_string(keys) +
                               " && window.__seenInput.clicks >= " + std::to_string(clicks),
                           10s))
        << "the screen was not given the input: "
        << h.eval_js("return window.__seenInput;").value.dump();
    ASSERT_EQ(h.eval_js("return window.__SEALDROP_EARLY__ !== undefined;").value, Json(true))
        << "the window showed no prerendered screen";
    ASSERT_EQ(h.eval_js("return window.__releaseMain();").value, Json(true))
        << "the page's main script was never added";
  }

  // The steps the prerendered screen recorded, once the page is live.
  int early_steps() {
    if (!h.wait_for("document.documentElement.dataset.earlySteps !== undefined", 20s)) return -1;
    return std::stoi(
        h.eval_js("return document.documentElement.dataset.earlySteps;").value.get<std::string>());
  }

  Harness& h = harness();
};

// Whether the field holds `typed` both on the screen and in the page's own state (the
// framework's props of the field), not just in the element it has since replaced or will
// overwrite on its next render.
std::string holds(const std::string& selector, const std::string& typed) {
  return "(() => { const e = document.querySelector(" + Json(selector).dump() +
         "); if (!e) return null;"
         " const key = Object.keys(e).find((k) => k.startsWith('__reactProps'));"
         " return JSON.stringify([e.value, key ? e[key].value : null]); })() === " +
         Json(Json::array({typed, typed}).dump()).dump();
}

// What a field shows and holds, for a failure's message.
std::string field_state(Harness& h, const std::string& selector) {
  return h
      .eval_js("const e = document.querySelector(" + Json(selector).dump() +
               "); if (!e) return null; const key = Object.keys(e).find((k) =>"
               " k.startsWith('__reactProps')); return [e.value, key ? e[key].value : null];")
      .value;
}

TEST_F(EarlyInput, ClickAndKeysAtTheFirstFrameTakeEffect) {
  hold_main_script();
  const auto points = points_before_shown({kDecryptTab, kPassword});
  ASSERT_EQ(points.size(), 2u) << "the first screen shows no decrypt tab or no password field";
  start_app();
  // Straight away: switch to decrypt mode, then type into the password field.
  Pointer pointer(h);
  click_now(pointer, points[0]);
  click_now(pointer, points[1]);
  Keyboard keyboard(h);
  const std::string typed = "early bird 7";
  ASSERT_TRUE(keyboard.type(typed));
  release_main_script_after(int(typed.size()), 2);
  EXPECT_GT(early_steps(), 0);

  EXPECT_TRUE(
      h.wait_for(std::string("document.querySelector('") +
                     ".mode-tabs .ant-tabs-tab-active[data-node-key=\"decrypt\"]') !== null",
                 10s))
      << "the click on the decrypt tab was lost";
  EXPECT_TRUE(
      h.wait_for("document.querySelector('input[placeholder=\"请再次输入密码\"]') === null"))
      << "the form did not switch to decrypt mode";
  EXPECT_TRUE(h.wait_for(holds(kPassword, typed), 10s))
      << "the keys were lost: field and state hold " << field_state(h, kPassword);
}

TEST_F(EarlyInput, KeysAcrossAClickAtTheFirstFrameLandInTheirFields) {
  hold_main_script();
  const auto points = points_before_shown({kPassword, kConfirmation});
  ASSERT_EQ(points.size(), 2u) << "the first screen shows no password fields";
  start_app();
  Pointer pointer(h);
  Keyboard keyboard(h);
  click_now(pointer, points[0]);
  ASSERT_TRUE(keyboard.type("first field 1"));
  click_now(pointer, points[1]);
  ASSERT_TRUE(keyboard.type("second 2"));
  release_main_script_after(13 + 8, 2);
  EXPECT_GT(early_steps(), 0);

  EXPECT_TRUE(h.wait_for(holds(kConfirmation, "second 2"), 10s))
      << "the confirmation field holds " << field_state(h, kConfirmation);
  EXPECT_TRUE(h.wait_for(holds(kPassword, "first field 1"), 10s))
      << "the password field holds " << field_state(h, kPassword);
}

TEST_F(EarlyInput, EnterAtTheFirstFrameSubmitsWhatWasTyped) {
  hold_main_script();
  const auto points = points_before_shown({kPassword});
  ASSERT_EQ(points.size(), 1u) << "the first screen shows no password field";
  start_app();
  Pointer pointer(h);
  Keyboard keyboard(h);
  click_now(pointer, points[0]);
  ASSERT_TRUE(keyboard.type("enter 3"));
  ASSERT_TRUE(keyboard.press(XK_Return));
  release_main_script_after(7 + 1, 1);
  EXPECT_GT(early_steps(), 0);

  // No files are chosen yet: the submit asks for them with the file dialog, once.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (h.dialog_requests().empty() && std::chrono::steady_clock::now() < deadline) h.pump(20ms);
  EXPECT_EQ(h.dialog_requests().size(), 1u) << "Enter did not submit the form";
  EXPECT_TRUE(h.wait_for(holds(kPassword, "enter 3"), 10s))
      << "the keys before Enter were lost: the field holds " << field_state(h, kPassword);
}

TEST_F(EarlyInput, DropAtTheFirstFrameIsListed) {
  TempDir dir;
  write_png(dir / "early.png");
  // Beside the window's place, ready before the window shows.
  DragSource source(file_uri(dir / "early.png") + "\r\n");
  start_app();
  const ScreenPoint origin = h.window_origin();
  Pointer pointer(h);
  pointer.move_to(source.grip(), 0ms);
  pointer.press(0ms);
  pointer.glide_to({origin.x + 200, origin.y + 300}, 6);
  pointer.glide_to({origin.x + 210, origin.y + 320}, 2);
  pointer.release();

  EXPECT_TRUE(
      h.wait_for("[...document.querySelectorAll('.file-list .file-name')].some((e) => "
                 "e.textContent.includes('early.png'))",
                 10s))
      << "the dropped file is not listed: the list shows "
      << h.eval_js(
              "return [...document.querySelectorAll('.file-list .file-name')]"
              ".map((e) => e.textContent);")
             .value;
}

}  // namespace
}  // namespace sealdrop::e2e
