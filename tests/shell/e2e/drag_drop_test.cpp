// Files dropped on the window: the shell's drop handling, through a real X drag-and-drop
// and through its native entry point, and what the page makes of a drop.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "e2e/drag_source.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/pointer.hpp"
#include "lib/app_settings.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

// Two files whose names hold a space and a non-ASCII character, plus a subfolder, give the drops
// paths that must survive URI escaping.
class DragDrop : public testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "a b.png", {0x89, 'P', 'N', 'G'});
    write_file(dir / "猫.enc", {1, 2, 3});
    std::filesystem::create_directory(dir / "sub");
    // Records what the page's listeners and the document itself get from now on.
    const JsResult ready = h.eval_js(R"JS(
      window.__e2eDrag = [];
      window.__e2eDom = [];
      if (!window.__e2eDomWatch) {
        window.__e2eDomWatch = true;
        for (const type of ['dragenter', 'dragover', 'dragleave', 'drop'])
          document.addEventListener(type, (e) => window.__e2eDom.push(e.type), true);
      }
      if (!window.__e2eDragIds) {
        window.__e2eDragIds = [];
        for (const name of ['drag-enter', 'drag-leave', 'drag-drop'])
          window.__e2eDragIds.push(await window.__SEALDROP__.listen(name,
              (p) => window.__e2eDrag.push([name, p])));
      }
      return null;
    )JS");
    // The guards add the DOM capture listeners and the bridge listeners only once per page even
    // though SetUp runs for each case, while the two arrays are emptied every time; without them,
    // a page kept between cases would record each event once per case run so far.
    ASSERT_TRUE(ready.ok) << ready.value;
  }

  // Entries are pairs of event name and payload, in arrival order.
  Json drag_events() { return h.eval_js("return window.__e2eDrag;").value; }

  Harness& h = harness();
  TempDir dir;
};

TEST_F(DragDrop, NativeDropIsSortedAndReachesTheListeners) {
  // Among the entries are a comment line, a folder with host localhost, a path that does not
  // exist, a file with a foreign host and an https address; only the two existing local files and
  // the folder may reach the payload.
  const std::string uri_list =
      "# dragged from a file manager\r\n" + file_uri(dir / "a b.png") + "\r\n" +  //
      file_uri(dir / "猫.enc") + "\r\n" +                                         //
      file_uri(dir / "sub", "localhost") + "\r\n" +                               //
      file_uri(dir / "missing.png") + "\r\n" +                                    //
      file_uri(dir / "a b.png", "elsewhere.example") + "\r\n" + "https://example.com/x.png\r\n";
  // Enter, leave, enter, drop: the listeners must get all four in this order, the first three with
  // a null payload.
  ASSERT_TRUE(shell::gtk::simulate_drag_enter(h.app(), "main"));
  ASSERT_TRUE(shell::gtk::simulate_drag_leave(h.app(), "main"));
  ASSERT_TRUE(shell::gtk::simulate_drag_enter(h.app(), "main"));
  ASSERT_TRUE(shell::gtk::simulate_drop(h.app(), "main", uri_list));
  ASSERT_TRUE(h.wait_for("window.__e2eDrag.length >= 4"));
  // The extra pump lets any stray fifth event arrive before the exact comparison.
  h.pump(100ms);

  const Json payload = {{"paths", {(dir / "a b.png").string(), (dir / "猫.enc").string()}},
                        {"folders", {(dir / "sub").string()}}};
  EXPECT_EQ(drag_events(), Json::array({{"drag-enter", nullptr},
                                        {"drag-leave", nullptr},
                                        {"drag-enter", nullptr},
                                        {"drag-drop", payload}}));
  // An unknown window label makes the native drop entry point report failure.
  EXPECT_FALSE(shell::gtk::simulate_drop(h.app(), "no-such-window", uri_list));
}

TEST_F(DragDrop, RealDragGoesToTheWindowNeverToTheWebEngine) {
  const std::string href = h.eval_js("return location.href;").value;
  DragSource source(file_uri(dir / "a b.png") + "\r\n" + file_uri(dir / "sub") + "\r\n");
  h.pump(200ms);
  const ScreenPoint origin = h.window_origin();
  Pointer pointer(h);
  pointer.move_to(source.grip());
  pointer.press();
  // Twelve steps carry the drag into the window, then four short ones let the target settle under
  // the pointer before release.
  pointer.glide_to({origin.x + 200, origin.y + 300}, 12);
  pointer.glide_to({origin.x + 210, origin.y + 320}, 4);
  // The enter must be seen before the release, or the drop could land before the window took the
  // drag.
  ASSERT_TRUE(h.wait_for("window.__e2eDrag.length >= 1", 3s)) << drag_events();
  pointer.release(200ms);
  ASSERT_TRUE(h.wait_for("window.__e2eDrag.length >= 2", 3s)) << drag_events();
  h.pump(100ms);

  const Json payload = {{"paths", {(dir / "a b.png").string()}},
                        {"folders", {(dir / "sub").string()}}};
  EXPECT_EQ(drag_events(), Json::array({{"drag-enter", nullptr}, {"drag-drop", payload}}));
  // No DOM drag events means the web engine never saw the drag, and the unchanged href that it did
  // not open the dropped file.
  EXPECT_EQ(h.eval_js("return window.__e2eDom;").value, Json::array());
  EXPECT_EQ(h.eval_js("return location.href;").value, href);
}

TEST_F(DragDrop, RealDragThatTurnsBackIsALeave) {
  DragSource source(file_uri(dir / "a b.png") + "\r\n");
  h.pump(200ms);
  const ScreenPoint origin = h.window_origin();
  Pointer pointer(h);
  pointer.move_to(source.grip());
  pointer.press();
  pointer.glide_to({origin.x + 200, origin.y + 300}, 12);
  ASSERT_TRUE(h.wait_for("window.__e2eDrag.length >= 1", 3s)) << drag_events();
  // Returning to the grip before release takes the drag out of the window, so the listeners get a
  // leave and no drop.
  pointer.glide_to(source.grip(), 12);
  pointer.release(200ms);
  ASSERT_TRUE(h.wait_for("window.__e2eDrag.length >= 2", 3s)) << drag_events();
  h.pump(100ms);

  EXPECT_EQ(drag_events(), Json::array({{"drag-enter", nullptr}, {"drag-leave", nullptr}}));
  EXPECT_EQ(h.eval_js("return window.__e2eDom;").value, Json::array());
}

// With its drop handling off, a window refuses drops: neither the page's listeners nor the
// web engine see one.
TEST_F(DragDrop, WindowWithDropsOffRefusesThem) {
  // A second app is built from the default settings with its first window changed, giving a window
  // with drops off.
  shell::AppSettings settings = make_app_settings();
  shell::WindowSettings& window = settings.windows.front();
  window.label = "no-drops";
  window.drag_drop_enabled = false;
  window.incognito = true;  // its own web context, sharing no storage with the main window
  window.center = false;
  auto built = shell::Builder().build(std::move(settings));
  ASSERT_TRUE(built) << built.error();
  GtkWindow* gtk = shell::gtk::gtk_window(*built, "no-drops");
  ASSERT_NE(gtk, nullptr);
  gtk_window_move(gtk, 860, 100);  // right of the main window
  WebKitWebView* view = shell::gtk::web_view(*built, "no-drops");
  const char* watch = R"JS(
    if (!window.__e2eDom) {
      window.__e2eDom = [];
      for (const type of ['dragenter', 'dragover', 'dragleave', 'drop'])
        document.addEventListener(type, (e) => window.__e2eDom.push(e.type), true);
    }
    return document.readyState === 'complete' && window.__SEALDROP__ !== undefined;)JS";
  // Runs a body in the no-drops view and returns its result as JSON text, or an empty string when
  // the call fails. It iterates the default main context until the callback sets done, so pending
  // on this frame outlives every write the callback makes.
  const auto run_in_view = [&](const char* body) {
    struct Pending {
      bool done = false;
      std::string text;
    } pending;
    const std::string wrapped = std::string("return JSON.stringify((() => {") + body + "})());";
    webkit_web_view_call_async_javascript_function(
        view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto& p = *static_cast<Pending*>(data);
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value) {
            char* text = jsc_value_to_string(value);
            // Because the body's result is passed through JSON.stringify, a true readiness check
            // reads back as the text true.
            p.text = text ? text : "";
            g_free(text);
            g_object_unref(value);
          }
          p.done = true;
        },
        &pending);
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    return pending.text;
  };
  bool loaded = false;
  // Up to 200 checks 50 ms apart, about ten seconds, for the page to load and its bridge to
  // appear.
  for (int i = 0; i < 200 && !loaded; ++i) {
    loaded = run_in_view(watch) == "true";
    if (!loaded) h.pump(50ms);
  }
  ASSERT_TRUE(loaded);

  // The native entry point refuses the drop outright for a window with drops off.
  EXPECT_FALSE(shell::gtk::simulate_drop(*built, "no-drops", file_uri(dir / "a b.png")));
  DragSource source(file_uri(dir / "a b.png") + "\r\n");
  h.pump(200ms);
  Pointer pointer(h);
  pointer.move_to(source.grip());
  pointer.press();
  // Round the main window (centred, 400 px wide, 100 to 700 px down).
  pointer.glide_to({60, 760}, 8);
  pointer.glide_to({1000, 760}, 8);
  pointer.glide_to({1000, 400}, 8);
  pointer.glide_to({1010, 420}, 4);
  pointer.release(300ms);
  // "[]" is the stringified empty recording: the drop never reached the engine.
  EXPECT_EQ(run_in_view("return window.__e2eDom;"), "[]");
  EXPECT_EQ(drag_events(), Json::array());  // nor did the main window take it
}

}  // namespace
}  // namespace sealdrop::e2e
