// Input reaches the page in the order it was given, on a machine whose cores are all busy:
// keys typed just before a click belong to the field they were typed into, not to the one
// the click focuses, and none is lost. Real X key presses at a brisk typist's pace, real
// clicks; each scenario ten times, the fields read back from the page once every key has
// landed somewhere.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/keyboard.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"
#include "e2e/pointer.hpp"
#include "utils/aes_cbc.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kEncryptTab[] = ".mode-tabs .ant-tabs-tab[data-node-key=\"encrypt\"]";
constexpr char kDecryptTab[] = ".mode-tabs .ant-tabs-tab[data-node-key=\"decrypt\"]";
constexpr int kRounds = 10;
constexpr auto kKeyGap = 20ms;
// The time a user takes from the last key to the click on the next field.
constexpr auto kBeforeClick = 100ms;
// Keys already sent may take this long to reach the page on a machine this busy.
constexpr auto kLanding = 60s;

// Processes that do nothing but spin, six on the machine's two cores: the load at which
// clicks overtook keys. Ended by their process ids when the object goes, however the
// scenario ended; a child also dies with the test program should that be killed.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    const pid_t parent = getpid();
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        for (;;) __asm__ volatile("" ::: "memory");
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  std::size_t running() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// 36 keys of lowercase letters and digits, a different text for each round and field. A password
// field takes fewer characters than that: the keys past its limit must go nowhere, not into the
// field clicked next.
std::string text_for(int round, int field) {
  static constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    text += kKeys[(i * (field == 0 ? 1 : 7) + std::size_t(round) * 5) % kKeys.size()];
  return text;
}

class InputOrderUnderLoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.eval_js("localStorage.clear(); return null;", 60s).ok);
    ASSERT_TRUE(h.reload_page());
    // The page's own count of the keys that reached it, whichever field they went to.
    ASSERT_TRUE(h.eval_js("window.keysSeen = 0; window.addEventListener('keydown',"
                          " (e) => { if (e.isTrusted) window.keysSeen += 1; }, true); return null;")
                    .ok);
    busy_.emplace(6);
    ASSERT_EQ(busy_->running(), 6u) << "could not start the busy loops";
  }
  void TearDown() override { busy_.reset(); }

  // What a field holds, in the element and in the page's own state (the framework's props
  // of the field): both must hold what was typed, as far as the field's length limit goes.
  Json holds(const std::string& selector) {
    return h
        .eval_js("const e = document.querySelector(" + Json(selector).dump() +
                 "); if (!e) return null;"
                 " const key = Object.keys(e).find((k) => k.startsWith('__reactProps'));"
                 " return [e.value, key ? e[key].value : null];")
        .value;
  }
  Json held(const std::string& selector, const std::string& text) {
    const JsResult limit =
        h.eval_js("return document.querySelector(" + Json(selector).dump() + ")?.maxLength ?? -1;");
    std::string kept = text;
    if (limit.ok && limit.value.is_number() && limit.value.get<int>() >= 0)
      kept = text.substr(0, std::min(text.size(), std::size_t(limit.value.get<int>())));
    return Json::array({kept, kept});
  }

  // Sends keys, counting them, at a brisk typist's pace.
  void type(const std::string& text) {
    ASSERT_TRUE(keyboard.type(text, kKeyGap));
    keys_sent_ += text.size();
  }

  // Waits until every key sent has reached the page (the page counts them as they come),
  // wherever it went.
  void wait_for_landing() {
    EXPECT_TRUE(h.wait_for("window.keysSeen >= " + std::to_string(keys_sent_), kLanding))
        << "of " << keys_sent_ << " keys, the page saw "
        << h.eval_js("return window.keysSeen;").value.dump();
  }

  // Empties a field and leaves nothing focused, so that a wait for the focus waits for a click.
  void empty_field(const std::string& selector) {
    ASSERT_TRUE(page.type(selector, ""));
    ASSERT_TRUE(h.eval_js("document.activeElement?.blur(); return null;").ok);
    ASSERT_TRUE(h.wait_for("document.querySelector(" + Json(selector).dump() + ")?.value === ''"));
  }

  // Clicks a field and waits until it has the focus, so the keys after it are its own.
  void focus_by_click(const std::string& selector) {
    ASSERT_TRUE(page.click(selector));
    ASSERT_TRUE(h.wait_for("document.activeElement === document.querySelector(" +
                           Json(selector).dump() + ")"));
  }

  // A click with no pause of its own: the press and release go out at once.
  void click_now(const std::string& selector) {
    const auto at = h.screen_point_of(selector);
    ASSERT_TRUE(at) << selector << " is not on the screen";
    pointer.move_to(*at, 0ms);
    pointer.press(0ms);
    pointer.release(0ms);
  }

  void expect_no_failures(const std::vector<std::string>& failures) {
    std::ostringstream report;
    for (const auto& failure : failures) report << "\n  " << failure;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kRounds
                                  << " rounds went wrong (load " << load() << "):" << report.str();
  }

  static std::string load() {
    std::string line;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      char buffer[128] = {};
      if (std::fgets(buffer, sizeof buffer, f)) line = buffer;
      std::fclose(f);
    }
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  Harness& h = harness();
  Page page{h};
  Pointer pointer{h};
  Keyboard keyboard{h};
  std::optional<BusyLoops> busy_;
  std::size_t keys_sent_ = 0;
};

TEST_F(InputOrderUnderLoad, KeysStayInThePasswordFieldWhenTheConfirmationIsClicked) {
  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    const std::string password = text_for(round, 0);
    const std::string confirmation = text_for(round, 1);
    empty_field(kPassword);
    empty_field(kConfirmation);
    focus_by_click(kPassword);

    type(password);
    h.pump(kBeforeClick);
    click_now(kConfirmation);
    type(confirmation);

    wait_for_landing();
    const Json got = Json::array({holds(kPassword), holds(kConfirmation)});
    if (got != Json::array({held(kPassword, password), held(kConfirmation, confirmation)}))
      failures.push_back("round " + std::to_string(round) + ": typed " + password + " then " +
                         confirmation + ", the fields hold " + got.dump());
  }
  expect_no_failures(failures);
}

TEST_F(InputOrderUnderLoad, KeysStayInTheFieldWhenATabIsClicked) {
  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    const std::string typed = text_for(round, 0);
    // Each round starts in encrypt mode, and ends in decrypt mode (which keeps the password).
    if (page.count(kConfirmation) == 0) {
      ASSERT_TRUE(page.click(kEncryptTab));
      ASSERT_TRUE(
          h.wait_for("document.querySelector(" + Json(kConfirmation).dump() + ") !== null"));
    }
    empty_field(kPassword);
    focus_by_click(kPassword);

    type(typed);
    click_now(kDecryptTab);

    // The click comes after the keys before it, however long they take.
    wait_for_landing();
    ASSERT_TRUE(
        h.wait_for("document.querySelector(" + Json(kConfirmation).dump() + ") === null", kLanding))
        << "the click on the tab was lost";
    const Json got = holds(kPassword);
    if (got != held(kPassword, typed))
      failures.push_back("round " + std::to_string(round) + ": typed " + typed +
                         ", the field holds " + got.dump());
  }
  expect_no_failures(failures);
}

TEST_F(InputOrderUnderLoad, EnterSubmitsEveryKeyTypedBeforeIt) {
  TempDir dir;
  write_png(dir / "cat.png");
  fs::create_directory(dir / "sealed");
  h.queue_dialog_answer(Json::array({(dir / "cat.png").string()}));
  ASSERT_TRUE(page.click(kFilesButton));
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === 1"));
  h.queue_dialog_answer((dir / "sealed").string());
  ASSERT_TRUE(page.click(kFolderButton));
  ASSERT_TRUE(h.wait_for("document.querySelector('.form-section input[readonly]')?.value === " +
                         Json((dir / "sealed").string()).dump()));
  const Bytes original = read_file(dir / "cat.png");
  const fs::path sealed = dir / "sealed" / "cat.enc";

  std::vector<std::string> failures;
  for (int round = 0; round < kRounds; ++round) {
    const std::string password = text_for(round, 0);
    // After a batch the form may rest scrolled down, the fields above out of view.
    ASSERT_TRUE(
        h.eval_js("document.querySelector('.form-section').scrollTop = 0; return null;").ok);
    empty_field(kPassword);
    empty_field(kConfirmation);
    fs::remove(sealed);
    const JsResult before = h.eval_js(std::string("return ") + kFinishedBatches + ";");
    ASSERT_TRUE(before.ok && before.value.is_number());

    focus_by_click(kPassword);
    type(password);
    h.pump(kBeforeClick);
    click_now(kConfirmation);
    type(password);
    ASSERT_TRUE(keyboard.press(XK_Return));
    keys_sent_ += 1;

    const bool answered =
        h.wait_for(std::string(kFinishedBatches) + " > " + before.value.dump(), kLanding + 60s);
    const Json got = Json::array({holds(kPassword), holds(kConfirmation)});
    std::string wrong;
    if (!answered)
      wrong = "the batch never ended";
    else if (!fs::exists(sealed))
      wrong = "no file was sealed";
    else {
      const std::string kept = held(kPassword, password)[0].get<std::string>();
      const auto plain = decrypt_data(read_file(sealed), normalize_key(kept));
      if (!plain || *plain != original) wrong = "the sealed file does not open with the password";
    }
    if (!wrong.empty())
      failures.push_back("round " + std::to_string(round) + ": typed " + password + " twice, " +
                         wrong + "; the fields hold " + got.dump() + ", the page says " +
                         page.texts(".error-text, .results-list .result-msg").dump());
  }
  expect_no_failures(failures);
}

}  // namespace
}  // namespace sealdrop::e2e
