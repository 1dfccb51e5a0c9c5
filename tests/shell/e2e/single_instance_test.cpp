// One window per user session. The harness is the first launch (started with files, holding
// the program's name in the session bus of `dbus-run-session`); the real program, started
// beside it, is every later launch.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kFileNames[] = ".file-list .file-name";
constexpr char kWarnings[] = ".ant-message-notice-warning";
constexpr char kResultRows[] = ".results-list .ant-list-item";
constexpr char kWindowTitle[] = "文件加密工具";
// How many batches the page has answered: its own record, which a wait cannot miss.

// The program under test, started as a user would, in `cwd`.
class Launch {
 public:
  Launch(const std::vector<std::string>& args, const fs::path& cwd, bool without_bus = false) {
    started_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      // An address nothing listens at: the program finds no session bus.
      if (without_bus) setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
      std::vector<char*> argv{const_cast<char*>(SEALDROP_PROGRAM)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(SEALDROP_PROGRAM, argv.data());
      _exit(127);
    }
  }
  ~Launch() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Its exit status once it ends within `timeout`, the harness's window live meanwhile (it
  // must answer the launch over the bus). None while it still runs.
  std::optional<int> wait(Harness& h, std::chrono::milliseconds timeout) {
    const auto deadline = started_ + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        elapsed_ = std::chrono::steady_clock::now() - started_;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      h.pump(20ms);
    }
    return std::nullopt;
  }
  std::chrono::duration<double> elapsed() const { return elapsed_; }

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  std::chrono::duration<double> elapsed_{};
};

// How many top-level windows of the display carry the program's title.
int program_windows() {
  const std::unique_ptr<FILE, int (*)(FILE*)> tree(popen("xwininfo -root -tree", "r"), pclose);
  if (!tree) return -1;
  int count = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, tree.get()))
    if (std::strstr(line, kWindowTitle)) ++count;
  return count;
}

class SingleInstance : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    for (const char* name : {"猫 a.enc", "b.ENC", "a b.jpg", "-dash.enc"})
      write_file(*dir_ / name, {1, 2, 3});
    fs::create_directory(*dir_ / "folder");
    fs::create_directory(*dir_ / "sealed");
    set_harness_options({.single_instance = true,
                         .files = {(*dir_ / "猫 a.enc").string(), (*dir_ / "b.ENC").string(),
                                   (*dir_ / "gone.enc").string()}});
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    // Records what the host hands over, besides what the page makes of it.
    ASSERT_TRUE(h.eval_js(R"JS(
      window.__e2eOpened = [];
      if (!window.__e2eOpenedId)
        window.__e2eOpenedId = await window.__SEALDROP__.listen('files-opened',
            (p) => window.__e2eOpened.push(p));
      // Every warning's text as it shows: a warning closes after 3 s, between two polls maybe.
      if (!window.__e2eWarnings) {
        window.__e2eWarnings = [];
        const note = () => {
          for (const e of document.querySelectorAll('.ant-message-notice-warning'))
            if (!window.__e2eWarnings.includes(e.textContent)) window.__e2eWarnings.push(e.textContent);
        };
        note();
        new MutationObserver(note).observe(document.body,
            { subtree: true, childList: true, characterData: true });
      }
      return null;)JS")
                    .ok);
  }

  const fs::path& dir() const { return dir_->path(); }
  std::string at(const char* name) const { return (dir() / name).string(); }
  Json file_names() { return page.texts(kFileNames); }
  Json mode() {
    return h
        .eval_js(
            "return document.querySelector('.mode-tabs .ant-tabs-tab-active')"
            "?.dataset.nodeKey ?? null;")
        .value;
  }
  // Whether a warning holding `text` has shown since the last `clear_warnings`.
  bool warning_shows(const std::string& text) {
    return h.wait_for("window.__e2eWarnings.some((t) => t.includes(" + Json(text).dump() + "))");
  }
  // Lets the warnings of the last step go, so the next one is seen on its own.
  void clear_warnings() {
    ASSERT_TRUE(h.eval_js("document.querySelectorAll('.ant-message-notice').forEach("
                          "(e) => e.remove()); window.__e2eWarnings = []; return null;")
                    .ok);
  }

  // A later launch: it must hand over and end at once, with 0.
  void launch_again(const std::vector<std::string>& args) {
    Launch second(args, dir());
    const auto status = second.wait(h, 10s);
    ASSERT_TRUE(status) << "a second launch kept running on its own";
    EXPECT_EQ(*status, 0);
    std::printf("second launch ended after %.3f s\n", second.elapsed().count());
    EXPECT_EQ(program_windows(), 1);
  }

  Harness& h = harness();
  Page page{h};

 private:
  static inline std::unique_ptr<TempDir> dir_;
};

TEST_F(SingleInstance, FirstLaunchShowsItsFilesInTheModeTheirNamesPick) {
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-name').length === 2"));
  EXPECT_EQ(file_names(), Json({"猫 a.enc", "b.ENC"}));
  EXPECT_EQ(mode(), "decrypt");
  EXPECT_TRUE(warning_shows("1 个文件不存在，已忽略"));
}

TEST_F(SingleInstance, LaterLaunchesReplaceTheSelection) {
  struct Case {
    std::vector<std::string> args;
    Json handed;  // what the host hands the page
    Json shown;   // the file names the page then shows
    const char* mode;
    const char* warning;
  };
  const Case cases[] = {
      // relative names, taken against the launch's working directory
      {{"a b.jpg", "./猫 a.enc"},
       {{"paths", {at("a b.jpg"), at("猫 a.enc")}}, {"folders", Json::array()}, {"missing", 0}},
       {"a b.jpg", "猫 a.enc"},
       "encrypt",
       nullptr},
      {{at("b.ENC"), "--", "-dash.enc"},
       {{"paths", {at("b.ENC"), at("-dash.enc")}}, {"folders", Json::array()}, {"missing", 0}},
       {"b.ENC", "-dash.enc"},
       "decrypt",
       nullptr},
      {{"a b.jpg", "gone.png"},
       {{"paths", {at("a b.jpg")}}, {"folders", Json::array()}, {"missing", 1}},
       {"a b.jpg"},
       "encrypt",
       "1 个文件不存在，已忽略"},
      // a folder is one item, listed first with its walk's summary; a selection of
      // folders and ".enc" files decrypts
      {{"猫 a.enc", "folder"},
       {{"paths", {at("猫 a.enc")}}, {"folders", {at("folder")}}, {"missing", 0}},
       {"folder · 0 个文件 · 0 B", "猫 a.enc"},
       "decrypt",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Json(c.args).dump());
    clear_warnings();
    ASSERT_TRUE(h.eval_js("window.__e2eOpened = []; return null;").ok);
    launch_again(c.args);
    ASSERT_TRUE(h.wait_for("window.__e2eOpened.length === 1"));
    EXPECT_EQ(h.eval_js("return window.__e2eOpened[0];").value, c.handed);
    EXPECT_TRUE(
        h.wait_for("JSON.stringify([...document.querySelectorAll(" + Json(kFileNames).dump() +
                   ")].map((e) => e.textContent)) === " + Json(Json(c.shown).dump()).dump()))
        << file_names();
    EXPECT_EQ(mode(), c.mode);
    if (c.warning) {
      EXPECT_TRUE(warning_shows(c.warning));
    }
  }

  // With no files a launch only raises the window.
  clear_warnings();
  ASSERT_TRUE(h.eval_js("window.__e2eOpened = []; return null;").ok);
  launch_again({});
  h.pump(500ms);
  EXPECT_EQ(h.eval_js("return window.__e2eOpened.length;").value, 0);
  EXPECT_EQ(file_names(), std::rbegin(cases)->shown);
  EXPECT_EQ(page.count(kWarnings), 0);
}

TEST_F(SingleInstance, LaunchDuringABatchLeavesTheBatchAlone) {
  write_file(dir() / "big.mp4", {});
  fs::resize_file(dir() / "big.mp4", 600u << 20);  // sparse: long to encrypt, cheap to make
  launch_again({"big.mp4"});
  ASSERT_TRUE(
      h.wait_for("document.querySelector('.file-list .file-name')?.textContent === "
                 "'big.mp4'"));
  h.queue_dialog_answer((dir() / "sealed").string());
  ASSERT_TRUE(page.click(kFolderButton));
  ASSERT_TRUE(page.type(kPassword, "pw"));
  ASSERT_TRUE(page.type(kConfirmation, "pw"));
  ASSERT_TRUE(
      h.wait_for("document.querySelector(" + Json(kConfirmation).dump() + ").value === 'pw'"));
  clear_warnings();
  const Json before = h.eval_js(std::string("return ") + kFinishedBatches + ";").value;
  ASSERT_TRUE(before.is_number_integer() && before >= 0) << before;
  const std::string answered = std::string(kFinishedBatches) + " > " + before.dump();
  ASSERT_TRUE(page.click(kSubmit));
  ASSERT_TRUE(h.wait_for("document.querySelector('.cancel-btn') !== null || " + answered, 60s));

  launch_again({"猫 a.enc"});
  EXPECT_TRUE(warning_shows("正在处理，请稍后再试"));
  ASSERT_EQ(h.eval_js("return " + answered + ";").value, false)
      << "the batch ended before the launch came";
  EXPECT_EQ(file_names(), Json({"big.mp4"}));
  EXPECT_EQ(mode(), "encrypt");

  ASSERT_TRUE(h.wait_for(answered, 120s));
  ASSERT_EQ(page.count(kResultRows), 1);
  EXPECT_EQ(page.count(".results-list .result-success"), 1);
  EXPECT_TRUE(fs::exists(dir() / "sealed" / "big.enc"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "sealed"), fs::directory_iterator()), 1);
  EXPECT_EQ(file_names(), Json({"big.mp4"}));
}

TEST_F(SingleInstance, WithoutASessionBusEveryLaunchRunsOnItsOwn) {
  Launch first({at("a b.jpg")}, dir(), true);
  Launch second({at("a b.jpg")}, dir(), true);
  // Both keep running, each with its own window beside the harness's.
  EXPECT_FALSE(first.wait(h, 3s));
  EXPECT_FALSE(second.wait(h, 100ms));
  bool shown = false;
  for (int tries = 0; tries < 100 && !shown; ++tries) {
    shown = program_windows() == 3;
    if (!shown) h.pump(100ms);
  }
  EXPECT_TRUE(shown) << program_windows() << " windows";
}

}  // namespace
}  // namespace sealdrop::e2e
