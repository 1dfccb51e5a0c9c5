// Closing the window while the page runs a batch, through the window manager: the page asks
// first. "继续" leaves the batch to finish; "退出" stops it and closes the window, and the
// stopped batch leaves nothing in the output folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <set>

#include "commands/batch_registry.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kQuestion[] = "正在处理文件，确定要退出吗？";
constexpr char kKeepRunning[] = ".ant-modal-footer .ant-btn:not(.ant-btn-dangerous)";
constexpr char kQuit[] = ".ant-modal-footer .ant-btn-dangerous";

// Asks the window manager to close the window, as a task bar or a pager does; the window
// manager then sends the window its close request.
void window_manager_close(GtkWindow* window) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A file of zeros, sparse: cheap to make, and long enough to encrypt that the batch is
// still running when the window is asked to close.
fs::path big_file(const TempDir& dir, const std::string& name, std::uintmax_t size) {
  const fs::path path = dir / name;
  write_file(path, {});
  fs::resize_file(path, size);
  return path;
}

// Points the app's web data (the page's storage) into a folder of its own: the page starts
// with its defaults, whatever earlier runs left in the user's.
struct PrivateDataHome {
  explicit PrivateDataHome(const TempDir& dir) {
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
};

class CloseDuringBatch : public testing::Test {
 protected:
  // Starts an encryption of `input` into `out` from the page and waits until it runs.
  void start_batch(const fs::path& input, const fs::path& out) {
    h.queue_dialog_answer(Json::array({input.string()}));
    ASSERT_TRUE(page.click(kFilesButton));
    ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === 1"));
    h.queue_dialog_answer(out.string());
    ASSERT_TRUE(page.click(kFolderButton));
    ASSERT_TRUE(h.wait_for("document.querySelector('.form-section input[readonly]')?.value === " +
                           Json(out.string()).dump()));
    ASSERT_TRUE(page.type(kPassword, "close-test"));
    ASSERT_TRUE(page.type(kConfirmation, "close-test"));
    ASSERT_TRUE(page.click(kSubmit));
    ASSERT_TRUE(h.wait_for("document.querySelector('.progress-section') !== null", 20s));
  }

  GtkWindow* window() { return shell::gtk::gtk_window(h.app(), "main"); }

  // Clicks the control once it can be clicked: a dialog's buttons move while it opens.
  bool click_when_shown(const std::string& selector) {
    for (int tries = 0; tries < 50; ++tries) {
      if (page.click(selector)) return true;
      h.pump(100ms);
    }
    return false;
  }

  // The question on the screen, or undefined. A question answered before stays in the page,
  // hidden, until it is asked again: only one that is laid out counts.
  static std::string shown_question() {
    return "[...document.querySelectorAll('.ant-modal')].find((e) => e.getClientRects().length > "
           "0 && e.querySelector('.ant-modal-title')?.textContent === " +
           Json(kQuestion).dump() + ")";
  }

  bool question_on_screen() {
    return h.eval_js("return " + shown_question() + " !== undefined;").value == true;
  }

  // The question shows, with its two answers, and the window is still open.
  void expect_question() {
    ASSERT_TRUE(h.wait_for(shown_question() + " !== undefined"));
    EXPECT_EQ(page.texts(".ant-modal-footer .ant-btn"), Json::array({"继续", "退出"}));
    // The dialog grows into place: a click aimed while it moves could miss its button.
    ASSERT_TRUE(
        h.wait_for(shown_question() + "?.matches('.ant-zoom-appear, .ant-zoom-enter') === false"));
    EXPECT_NE(window(), nullptr);
  }

  TempDir dir;
  PrivateDataHome data_home{dir};
  Harness h{HarnessOptions{.window_manager = true}};
  Page page{h};
};

TEST_F(CloseDuringBatch, ContinueKeepsTheBatchAndQuitStopsItAndCloses) {
  // Room for the form and the result list together (nothing scrolls out of reach), all of it
  // on the screen.
  gtk_window_move(window(), 0, 0);
  ASSERT_TRUE(h.resize(900, 760));
  const fs::path out = dir / "out";
  fs::create_directory(out);
  constexpr std::uintmax_t kSize = std::uintmax_t{1} << 30;

  // "继续": the question goes, the window stays and the batch writes its whole output.
  start_batch(big_file(dir, "first.bin", kSize), out);
  window_manager_close(window());
  expect_question();
  ASSERT_TRUE(click_when_shown(kKeepRunning));
  ASSERT_TRUE(h.wait_for(shown_question() + " === undefined"));
  ASSERT_TRUE(h.wait_for("document.querySelector('.results-list .result-success') !== null", 120s))
      << page.texts(".results-list .ant-list-item");
  EXPECT_NE(window(), nullptr);
  ASSERT_TRUE(fs::exists(out / "first.enc"));
  EXPECT_EQ(fs::file_size(out / "first.enc"), kSize + 32);  // IV, data, a block of padding

  // "退出": the window closes and the batch stops without leaving its output behind; in the
  // strong container too, whose key derivation holds a stop request back a while.
  ASSERT_TRUE(h.eval_js("document.querySelector('#strong-switch').click(); return null;").ok);
  ASSERT_TRUE(
      h.wait_for("document.querySelector('#strong-switch')?.getAttribute('aria-checked') "
                 "=== 'true'"));
  start_batch(big_file(dir, "second.bin", 2 * kSize), out);
  window_manager_close(window());
  expect_question();
  ASSERT_TRUE(click_when_shown(kQuit));
  for (int waited = 0; window() != nullptr && waited < 200; ++waited) h.pump(50ms);
  EXPECT_EQ(window(), nullptr) << "the window is still open, the question "
                               << (question_on_screen() ? "on the screen" : "gone") << ", showing "
                               << page.texts(".ant-message-notice");
  EXPECT_TRUE(batch_registry().wait_until_idle(60s)) << "the batch did not stop";
  EXPECT_EQ(names_in(out), (std::set<std::string>{"first.enc"}));
}

}  // namespace
}  // namespace sealdrop::e2e
