// The window in English: started under an English locale, the page and the window's own
// title are English; the title bar's switch turns both to Chinese at once; and the next
// start keeps Chinese, the remembered choice winning over the locale.
//
// Each start is the app in a child process of its own, ended through its own exit as a
// user's close ends it, so what the page stored must outlive the process. The children
// share one private data folder (the page's storage) and write what they saw to a record
// that the test reads afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/page.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kSwitch[] = ".titlebar-language";
constexpr char kClose[] = ".titlebar-btn.close";

// Exit codes of a child that stopped before the app's own exit.
constexpr int kNoHarness = 10;
constexpr int kNotSwitched = 11;
constexpr int kNotClosed = 12;

// What the page and the window show now.
Json seen(Harness& h, Page& page) {
  const char* title = gtk_window_get_title(shell::gtk::gtk_window(h.app(), "main"));
  const JsResult page_text = h.eval_js(
      "const s = document.querySelector('.titlebar-language');"
      "return { body: document.body.textContent,"
      "  switchName: s?.getAttribute('aria-label') ?? null,"
      "  switchMark: s?.textContent ?? null };");
  return Json{{"windowTitle", title ? title : ""},
              {"titleBar", page.texts(".titlebar-title")},
              {"modeTitle", page.texts(".header .title")},
              {"submit", page.texts(".submit-btn")},
              {"page", page_text.ok ? page_text.value : Json()}};
}

void write_record(const fs::path& path, const Json& record) {
  std::ofstream(path) << record.dump();
}

// Waits until the window's own title is `title`, the main loop running meanwhile.
bool window_titled(Harness& h, const std::string& title) {
  for (int waited = 0; waited < 200; ++waited) {
    const char* now = gtk_window_get_title(shell::gtk::gtk_window(h.app(), "main"));
    if (now && title == now) return true;
    h.pump(std::chrono::milliseconds(50));
  }
  return false;
}

// Closes the window with the title bar's close button and lets the app end the process.
// The button is pressed through the page (the pointer is not what is under test here), a
// moment after this call has its answer, so that the close is handled in the app's own
// main loop.
[[noreturn]] void close_and_exit(Harness& h) {
  const JsResult pressed = h.eval_js("setTimeout(() => document.querySelector(" +
                                     Json(kClose).dump() + ")?.click(), 200); return true;");
  if (!pressed.ok) ::_exit(kNotClosed);
  h.app().run();
  ::_exit(kNotClosed);
}

// The first start: what shows, then the switch to Chinese and what shows after it.
[[noreturn]] void first_start(const fs::path& record) {
  ::setpgid(0, 0);  // the parent ends Xvfb and the web processes with the group
  try {
    Harness h;
    Page page{h};
    Json saw{{"before", seen(h, page)}};
    write_record(record, saw);
    if (!page.click(kSwitch) ||
        !h.wait_for("document.querySelector('.titlebar-title')?.textContent === "
                    "'Norvane文件加密工具'") ||
        !window_titled(h, "文件加密工具"))
      ::_exit(kNotSwitched);
    saw["after"] = seen(h, page);
    write_record(record, saw);
    // The engine commits the page's storage a moment after a write, and a process that
    // ends sooner can lose it. This test is about the choice surviving a start, so the
    // close comes well after; a close right after the switch is a known gap.
    h.pump(std::chrono::seconds(2));
    close_and_exit(h);
  } catch (...) {
  }
  ::_exit(kNoHarness);
}

// The next start, under the same locale and storage.
[[noreturn]] void next_start(const fs::path& record) {
  ::setpgid(0, 0);
  try {
    Harness h;
    Page page{h};
    // The host titles the window by the locale; the page names its remembered language.
    window_titled(h, "文件加密工具");
    write_record(record, Json{{"restart", seen(h, page)}});
    close_and_exit(h);
  } catch (...) {
  }
  ::_exit(kNoHarness);
}

std::string why(int code) {
  switch (code) {
    case kNoHarness: return "the app could not be built or did not end through its own exit";
    case kNotSwitched: return "the switch did not turn the page and the window to Chinese";
    case kNotClosed: return "the close button did not end the app";
    default: return "exit code " + std::to_string(code);
  }
}

// Runs one start in a child process and waits for it to end.
void run_start(void (*start)(const fs::path&), const fs::path& record) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) start(record);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-child, SIGKILL);  // Xvfb and the web processes the child left, or the child itself
  if (ended == 0) ::waitpid(child, &status, 0);
  ASSERT_NE(ended, 0) << "the app did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0) << why(WEXITSTATUS(status));
}

Json read_record(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in, nullptr, false);
}

TEST(EnglishWindow, ShowsEnglishSwitchesToChineseAndKeepsTheChoiceAcrossAStart) {
  TempDir dir;
  // The page's storage in a folder of its own, and an English locale, for both starts.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
  setenv("LANG", "en_US.UTF-8", 1);

  const fs::path first = dir / "first.json";
  run_start(first_start, first);
  const Json saw = read_record(first);
  ASSERT_TRUE(saw.is_object()) << "no record of the first start";

  const Json& before = saw.at("before");
  EXPECT_EQ(before["windowTitle"], "File Encryption Tool");
  EXPECT_EQ(before["titleBar"], Json::array({"Norvane File Encryption"}));
  EXPECT_EQ(before["modeTitle"], Json::array({"Encrypt files"}));
  EXPECT_EQ(before["submit"], Json::array({"Encrypt"}));
  EXPECT_EQ(before["page"]["switchName"], "Switch to 中文");
  EXPECT_EQ(before["page"]["switchMark"], "中");
  // Not a Chinese word on the page but the switch's own mark.
  std::string body = before["page"]["body"].get<std::string>();
  if (const auto mark = body.find("中"); mark != std::string::npos) body.erase(mark, 3);
  EXPECT_EQ(body.find_first_of("\xe4\xe5\xe6\xe7\xe8\xe9"), std::string::npos)
      << "Chinese in the English page: " << body;

  ASSERT_TRUE(saw.contains("after")) << "the first start stopped before the switch";
  const Json& after = saw.at("after");
  EXPECT_EQ(after["windowTitle"], "文件加密工具");
  EXPECT_EQ(after["titleBar"], Json::array({"Norvane文件加密工具"}));
  EXPECT_EQ(after["modeTitle"], Json::array({"文件数据加密"}));
  EXPECT_EQ(after["submit"], Json::array({"开始批量加密"}));
  EXPECT_EQ(after["page"]["switchName"], "切换到 English");
  EXPECT_EQ(after["page"]["switchMark"], "EN");

  const fs::path next = dir / "next.json";
  run_start(next_start, next);
  const Json again = read_record(next);
  ASSERT_TRUE(again.is_object()) << "no record of the next start";
  const Json& restart = again.at("restart");
  EXPECT_EQ(restart["titleBar"], Json::array({"Norvane文件加密工具"}));
  EXPECT_EQ(restart["modeTitle"], Json::array({"文件数据加密"}));
  EXPECT_EQ(restart["page"]["switchName"], "切换到 English");
  EXPECT_EQ(restart["windowTitle"], "文件加密工具");
}

}  // namespace
}  // namespace sealdrop::e2e
