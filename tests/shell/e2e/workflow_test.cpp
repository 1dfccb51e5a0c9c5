// The user's workflows through the real page, shell and file jobs, with real files in a
// private folder and the file dialogs answered by the scenario.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/keyboard.hpp"
#include "e2e/page.hpp"
#include "e2e/page_parts.hpp"
#include "e2e/pointer.hpp"
#include "shell/gtk/native.hpp"
#include "utils/aes_cbc.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

// Page parts, by the classes the page gives them.
constexpr char kDecryptTab[] = ".mode-tabs .ant-tabs-tab[data-node-key=\"decrypt\"]";
constexpr char kFileNames[] = ".file-list .file-name";
constexpr char kResultRows[] = ".results-list .ant-list-item";
constexpr char kToasts[] = ".ant-message-notice";
constexpr char kQuestion[] = ".conflict-dialog";
// How many batches the page has answered since it loaded: its own record, kept on the bottom
// section. Waits on it see a batch's end however briefly the batch ran.

// A JPEG's signature and header followed by 1 MiB of noise, then zeros up to 64 MiB (a
// sparse tail, cheap to make): taken for a JPEG, and big enough that the batch lasts well
// beyond the page's render of its progress, even on a loaded machine.
void write_jpeg_like(const fs::path& path) {
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01};
  bytes.resize(1u << 20);
  std::mt19937_64 noise(42);
  for (std::size_t i = 13; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t word = noise();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  write_file(path, bytes);
  fs::resize_file(path, 64u << 20);
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The form's scroll area and its groups, as the page lays them out now (for messages).
constexpr char kFormView[] = R"JS(
  const area = document.querySelector('.form-section');
  const top = area.getBoundingClientRect().top;
  return { scrollTop: area.scrollTop, height: area.clientHeight, scrollHeight: area.scrollHeight,
           groups: [...area.querySelectorAll(':scope > .form-group')].map((g) => {
             const r = g.getBoundingClientRect();
             return [g.querySelector('.label')?.textContent, r.top - top, r.bottom - top];
           }) };
)JS";

// Records in the page, as they happen, the passing parts a scenario asks about (the progress
// area, the cancel button, the conflict question) and the text of every toast: a poll would
// miss what came and went between two of its looks.
constexpr char kWatchPage[] = R"JS(
  window.__e2eSeen = new Set();
  window.__e2eToasts = [];
  const parts = ['.progress-section', '.cancel-btn', '.conflict-dialog'];
  const note = () => {
    for (const part of parts) if (document.querySelector(part)) window.__e2eSeen.add(part);
    for (const toast of document.querySelectorAll('.ant-message-notice'))
      if (!window.__e2eToasts.includes(toast.textContent)) window.__e2eToasts.push(toast.textContent);
  };
  new MutationObserver(note).observe(document.body,
      { subtree: true, childList: true, characterData: true });
  return null;)JS";

class Workflow : public testing::Test {
 protected:
  // Each scenario starts as a first start of the page: nothing a scenario before it left in
  // the page's storage (the strong switch, say) carries over.
  void SetUp() override {
    ASSERT_TRUE(h.eval_js("localStorage.clear(); return null;", 60s).ok);
    ASSERT_TRUE(reload_page());
  }

  // A fresh page, watched from its start.
  bool reload_page() { return h.reload_page() && h.eval_js(kWatchPage).ok; }

  // Whether the part has shown since the page loaded (or since `forget_seen`).
  bool seen(const std::string& part) {
    return h.eval_js("return window.__e2eSeen.has(" + Json(part).dump() + ");").value == true;
  }
  void forget_seen() { ASSERT_TRUE(h.eval_js("window.__e2eSeen.clear(); return null;").ok); }

  int finished_batches() {
    const JsResult count = h.eval_js(std::string("return ") + kFinishedBatches + ";");
    return count.ok && count.value.is_number() ? count.value.get<int>() : -1;
  }

  // Waits until the page has answered a batch after the `before`th.
  bool batch_answered(int before, std::chrono::milliseconds timeout = 120s) {
    return h.wait_for(std::string(kFinishedBatches) + " > " + std::to_string(before), timeout);
  }

  // Waits until `part` has shown or the batch after the `before`th has been answered; true
  // when the part shows now, with the batch still running.
  bool caught_running(const std::string& part, int before) {
    const std::string shown = "document.querySelector(" + Json(part).dump() + ") !== null";
    if (!h.wait_for("window.__e2eSeen.has(" + Json(part).dump() + ") || " + kFinishedBatches +
                        " > " + std::to_string(before),
                    120s))
      return false;
    return finished_batches() == before && h.eval_js("return " + shown + ";").value == true;
  }

  // Clicks the submit button and waits until the page has answered the batch it started.
  void run_batch(std::chrono::milliseconds timeout = 120s) {
    const int before = finished_batches();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(page.click(kSubmit));
    ASSERT_TRUE(batch_answered(before, timeout)) << "no answer within the time";
  }

  // Whether the host asks about existing files (the page always asks it to).
  bool host_asks_about_conflicts() {
    const JsResult probe =
        h.invoke("resolve_conflict", {{"id", -1}, {"choice", "skip"}, {"applyToRest", false}});
    return probe.ok || probe.value != "Command resolve_conflict not found";
  }

  // Waits for the question about `name` to be shown whole, its opening animation over.
  bool question_about(const std::string& name) {
    return h.wait_for("(() => { const q = document.querySelector(" + Json(kQuestion).dump() +
                          "); return !!q && !/zoom/.test(q.className) && "
                          "q.querySelector('.conflict-name')?.textContent === " +
                          Json(name).dump() + "; })()",
                      60s);
  }

  // Turns the wheel over the form's scroll bar, as a user would, until the control at
  // `selector` can be clicked: after a batch the form may rest scrolled down, with the fields
  // above out of view.
  void bring_into_view(const std::string& selector) {
    const std::string target = "document.querySelector(" + Json(selector).dump() + ")";
    const std::string clickable = "const e = " + target +
                                  "; if (!e) return false; const r = e.getBoundingClientRect();"
                                  " const hit = document.elementFromPoint(r.left + r.width / 2,"
                                  " r.top + r.height / 2); return !!hit && e.contains(hit);";
    Pointer pointer(h);
    for (int turn = 0; turn < 12; ++turn) {
      if (h.eval_js(clickable).value == true) return;
      // Where to turn the wheel (the scroll bar's lane: no list there to take the turn), and
      // whether the control lies above the view.
      const JsResult aim = h.eval_js(
          "const area = document.querySelector('.form-section').getBoundingClientRect();"
          " const e = " +
          target +
          "; return [area.right - 4, area.top + area.height / 2,"
          " !!e && e.getBoundingClientRect().top < area.top];");
      ASSERT_TRUE(aim.ok && aim.value.is_array()) << aim.value;
      const ScreenPoint origin = h.window_origin();
      pointer.move_to(
          {origin.x + int(aim.value[0].get<double>()), origin.y + int(aim.value[1].get<double>())});
      pointer.wheel(aim.value[2] == true ? -1 : 1, 400ms);  // the form comes to rest
    }
    FAIL() << selector << " stays out of reach: " << h.eval_js(kFormView).value;
  }

  void pick_files(const std::vector<fs::path>& paths) {
    Json answer = Json::array();
    for (const auto& path : paths) answer.push_back(path.string());
    h.queue_dialog_answer(answer);
    bring_into_view(kFilesButton);
    ASSERT_TRUE(page.click(kFilesButton));
    ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === " +
                           std::to_string(paths.size())));
  }

  void pick_folder(const fs::path& folder) {
    h.queue_dialog_answer(folder.string());
    bring_into_view(kFolderButton);
    ASSERT_TRUE(page.click(kFolderButton));
    ASSERT_TRUE(h.wait_for("document.querySelector('.form-section input[readonly]')?.value === " +
                           Json(folder.string()).dump()));
  }

  // Fills the password field, and the confirmation field when the mode has one.
  void type_password(const std::string& password) {
    ASSERT_TRUE(page.type(kPassword, password));
    ASSERT_TRUE(
        h.wait_for("document.querySelector('.form-section input[type=password]').value "
                   "=== " +
                   Json(password).dump()));
    if (page.count(kConfirmation) == 0) return;
    ASSERT_TRUE(page.type(kConfirmation, password));
    ASSERT_TRUE(h.wait_for("document.querySelector(" + Json(kConfirmation).dump() +
                           ").value === " + Json(password).dump()));
  }

  // Whether a toast holding `text` has shown, now or since the page loaded: a toast closes
  // after 3 s.
  bool toast_shows(const std::string& text) {
    return h.wait_for("window.__e2eToasts.some((t) => t.includes(" + Json(text).dump() + "))", 15s);
  }

  // The classes that tell a result row's outcome, row by row.
  Json row_outcomes() {
    return h
        .eval_js(
            "return [...document.querySelectorAll('.results-list .ant-list-item')].map("
            "(e) => e.classList.contains('result-success') ? 'success' : "
            "e.classList.contains('result-error') ? 'error' : "
            "e.classList.contains('result-skipped') ? 'skipped' : e.className);")
        .value;
  }

  Harness& h = harness();
  Page page{h};
  TempDir dir;
};

TEST_F(Workflow, EncryptThenDecryptRestoresEveryFile) {
  const std::size_t asked_before = h.dialog_requests().size();
  write_png(dir / "cat.png");
  write_jpeg_like(dir / "photo.jpg");
  fs::create_directory(dir / "sealed");
  fs::create_directory(dir / "restored");

  // Encrypt three files, one of them missing.
  pick_files({dir / "cat.png", dir / "photo.jpg", dir / "missing.gif"});
  EXPECT_EQ(page.texts(kFileNames), Json({"cat.png", "photo.jpg", "missing.gif"}));
  pick_folder(dir / "sealed");
  type_password("correct horse 42");
  run_batch();
  EXPECT_TRUE(seen(".progress-section"));
  EXPECT_EQ(page.count(".progress-section"), 0);
  // The failed row comes first.
  EXPECT_EQ(row_outcomes(), Json({"error", "success", "success"}));
  EXPECT_EQ(page.texts(".results-list .result-file"),
            Json({"missing.gif", "cat.png", "photo.jpg"}));
  const Json messages = page.texts(".results-list .result-msg");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0], "成功");
  EXPECT_NE(messages[0], "");
  EXPECT_EQ(messages[1], "成功");
  EXPECT_EQ(messages[2], "成功");
  EXPECT_TRUE(toast_shows("完成: 成功 2 个, 失败 1 个"));
  EXPECT_EQ(names_in(dir / "sealed"), (std::set<std::string>{"cat.enc", "photo.enc"}));
  // The finished batch as users see it (tools/make-screenshots.sh makes the shipped ones).
  EXPECT_TRUE(h.snapshot(SEALDROP_E2E_OUTPUT_DIR "/encrypt-results.png"));

  // Decrypt the two containers into another folder; the password field kept its text.
  ASSERT_TRUE(page.click(kDecryptTab));
  ASSERT_TRUE(
      h.wait_for("document.querySelector('.mode-tabs .ant-tabs-tab-active')"
                 "?.getAttribute('data-node-key') === 'decrypt'"));
  EXPECT_EQ(page.count(kResultRows), 0);
  EXPECT_EQ(page.count(".drop-zone"), 1);
  pick_files({dir / "sealed" / "cat.enc", dir / "sealed" / "photo.enc"});
  pick_folder(dir / "restored");
  EXPECT_EQ(
      h.eval_js("return document.querySelector('.form-section input[type=password]').value;").value,
      "correct horse 42");
  run_batch();
  EXPECT_EQ(row_outcomes(), Json({"success", "success"}));
  // Each row names the file as it was restored.
  EXPECT_EQ(page.texts(".results-list .result-file"),
            Json({"cat.enc → cat.png", "photo.enc → photo.jpg"}));
  EXPECT_TRUE(toast_shows("全部成功: 2 个文件"));

  // The list's one tooltip names the reveal button under the real pointer, over the button,
  // and goes when the pointer leaves.
  const auto reveal_at = h.screen_point_of(".results-list button[data-tip]");
  ASSERT_TRUE(reveal_at);
  Pointer pointer(h);
  pointer.glide_to(*reveal_at);
  EXPECT_TRUE(h.wait_for(R"JS((() => {
    const reveal = document.querySelector('.results-list button[data-tip]');
    const tip = [...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden)')]
      .find((shown) => shown.textContent === reveal.getAttribute('aria-label'));
    if (!tip) return false;
    const button = reveal.getBoundingClientRect();
    const box = tip.getBoundingClientRect();
    return box.left < button.right && box.right > button.left &&
      box.bottom <= button.top + 1 && box.bottom > button.top - 40;
  })())JS",
                         20s))
      << "no tooltip over the reveal button: "
      << h.eval_js(
              "return [...document.querySelectorAll('.ant-tooltip')].map((tip) => "
              "[tip.className, tip.textContent, JSON.stringify(tip.getBoundingClientRect())]);")
             .value.dump();
  page.park_pointer();
  EXPECT_TRUE(
      h.wait_for("document.querySelector('.ant-tooltip:not(.ant-tooltip-hidden)') === null", 20s));

  // Every file can be picked for encryption, all shown at first; the folder dialog opened
  // beside the first input, then in the folder the files went to last.
  const std::vector<Json> dialogs(h.dialog_requests().begin() + asked_before,
                                  h.dialog_requests().end());
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[0]["filters"][0], Json({{"name", "所有文件"}, {"extensions", {"*"}}}));
  EXPECT_EQ(dialogs[1].value("defaultPath", ""), dir.path().string());
  EXPECT_EQ(dialogs[3].value("defaultPath", ""), (dir / "sealed").string());

  EXPECT_EQ(names_in(dir / "restored"), (std::set<std::string>{"cat.png", "photo.jpg"}));
  EXPECT_EQ(read_file(dir / "restored" / "cat.png"), read_file(dir / "cat.png"));
  EXPECT_EQ(read_file(dir / "restored" / "photo.jpg"), read_file(dir / "photo.jpg"));
}

TEST_F(Workflow, StrongSwitchIsRememberedAndItsFilesKeepTheirNames) {
  constexpr char kStrongSwitch[] = ".strong-switch button[role=switch]";
  const std::string switch_on =
      "document.querySelector(" + Json(kStrongSwitch).dump() + ")?.getAttribute('aria-checked')";
  // Whatever happens below, the next scenarios start with the switch off.
  struct ForgetChoice {
    Harness& h;
    ~ForgetChoice() { h.eval_js("localStorage.clear(); return null;"); }
  } forget{h};

  const Bytes notes = {'#', ' ', 'n', 'o', 't', 'e', 's', '\n'};
  write_file(dir / "notes.md", notes);
  fs::create_directory(dir / "sealed");
  fs::create_directory(dir / "restored");

  bring_into_view(kStrongSwitch);
  ASSERT_TRUE(h.wait_for(switch_on + " === 'false'"));
  ASSERT_TRUE(page.click(kStrongSwitch));
  ASSERT_TRUE(h.wait_for(switch_on + " === 'true'"));
  // The page's own storage keeps the choice for its next start.
  ASSERT_TRUE(reload_page());
  EXPECT_TRUE(h.wait_for(switch_on + " === 'true'"));

  pick_files({dir / "notes.md"});
  pick_folder(dir / "sealed");
  type_password("strong and long");
  bring_into_view(kSubmit);
  run_batch();
  ASSERT_EQ(row_outcomes(), Json({"success"}));
  const Bytes sealed = read_file(dir / "sealed" / "notes.enc");
  ASSERT_GE(sealed.size(), 8u);
  EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 8), "SEALDROP");

  ASSERT_TRUE(page.click(kDecryptTab));
  pick_files({dir / "sealed" / "notes.enc"});
  pick_folder(dir / "restored");
  bring_into_view(kSubmit);
  run_batch();
  ASSERT_EQ(row_outcomes(), Json({"success"}));
  // The name it kept, not the stem with a guessed type.
  EXPECT_EQ(page.texts(".results-list .result-file"), Json({"notes.enc → notes.md"}));
  EXPECT_EQ(names_in(dir / "restored"), (std::set<std::string>{"notes.md"}));
  EXPECT_EQ(read_file(dir / "restored" / "notes.md"), notes);
}

TEST_F(Workflow, WrongPasswordRestoresNothing) {
  write_png(dir / "cat.png");
  fs::create_directory(dir / "sealed");
  fs::create_directory(dir / "restored");
  pick_files({dir / "cat.png"});
  pick_folder(dir / "sealed");
  type_password("right");
  run_batch();
  ASSERT_TRUE(toast_shows("全部成功: 1 个文件"));

  ASSERT_TRUE(page.click(kDecryptTab));
  pick_files({dir / "sealed" / "cat.enc"});
  pick_folder(dir / "restored");
  type_password("wrong");
  run_batch();
  ASSERT_TRUE(toast_shows("完成: 成功 0 个, 失败 1 个"));
  EXPECT_EQ(row_outcomes(), Json({"error"}));
  EXPECT_TRUE(names_in(dir / "restored").empty());
}

TEST_F(Workflow, DropFillsTheSelection) {
  write_png(dir / "cat.png");
  write_file(dir / "cat.enc", {1, 2, 3});
  fs::create_directory(dir / "album");
  const auto uri = [](const fs::path& path) {
    char* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string line = std::string(text) + "\r\n";
    g_free(text);
    return line;
  };

  // Encrypt mode takes every dropped file, replacing the selection.
  pick_files({dir / "cat.enc"});
  ASSERT_TRUE(shell::gtk::simulate_drag_enter(h.app(), "main"));
  ASSERT_TRUE(h.wait_for("document.querySelector('.file-list.drag-active') !== null"));
  ASSERT_TRUE(shell::gtk::simulate_drop(
      h.app(), "main", uri(dir / "cat.png") + uri(dir / "missing.png") + uri(dir / "cat.enc")));
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === 2"));
  EXPECT_EQ(page.texts(kFileNames), Json({"cat.png", "cat.enc"}));
  EXPECT_EQ(page.count(".drag-active"), 0);

  // Decrypt mode takes .enc files only and says so when a drop has none.
  ASSERT_TRUE(page.click(kDecryptTab));
  ASSERT_TRUE(h.wait_for("document.querySelector('.drop-zone') !== null"));
  ASSERT_TRUE(shell::gtk::simulate_drop(h.app(), "main", uri(dir / "cat.png")));
  EXPECT_TRUE(toast_shows("请拖入 .enc 文件"));
  EXPECT_EQ(page.count(".file-item"), 0);
  ASSERT_TRUE(
      shell::gtk::simulate_drop(h.app(), "main", uri(dir / "cat.png") + uri(dir / "cat.enc")));
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === 1"));
  EXPECT_EQ(page.texts(kFileNames), Json({"cat.enc"}));
}

TEST_F(Workflow, CancelledBatchShowsTheCancelledRows) {
  // Large enough that the batch runs for a while: sparse files, read back as zeros.
  std::vector<fs::path> inputs;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
    inputs.push_back(dir / name);
    write_file(inputs.back(), {});
    fs::resize_file(inputs.back(), 200u << 20);
  }
  fs::create_directory(dir / "sealed");
  // With no batch running this stops nothing; it only asks whether the host knows the command.
  const JsResult cancel_known = h.invoke("cancel_batches");
  if (!cancel_known.ok && cancel_known.value == "Command cancel_batches not found")
    GTEST_SKIP() << "the host has no cancel_batches command yet";
  ASSERT_TRUE(cancel_known.ok) << cancel_known.value;
  pick_files(inputs);
  pick_folder(dir / "sealed");
  type_password("pw");
  const int before = finished_batches();
  ASSERT_TRUE(page.click(kSubmit));
  ASSERT_TRUE(caught_running(kCancel, before)) << "the batch ended before it could be cancelled";
  ASSERT_TRUE(page.click(kCancel));
  ASSERT_TRUE(batch_answered(before));
  // No inert cancel button stays behind, though the pointer rests where it was.
  EXPECT_EQ(page.count(kCancel), 0);

  const Json messages = page.texts(".results-list .result-msg");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], "已取消");
  std::set<std::string> finished;
  const Json outcomes = row_outcomes();
  for (std::size_t i = 0; i < 3; ++i) {
    if (outcomes[i] == "success")
      finished.insert(inputs[i].stem().string() + ".enc");
    else
      EXPECT_EQ(messages[i], "已取消") << i;
  }
  // Nothing of a cancelled file stays behind in the output folder.
  EXPECT_EQ(names_in(dir / "sealed"), finished);
  EXPECT_TRUE(toast_shows("已取消: 成功 " + std::to_string(finished.size()) + " 个"));
  EXPECT_EQ(h.eval_js("return window.__e2eToasts;").value.size(), 1u)
      << h.eval_js("return window.__e2eToasts;").value;
}

// The sizes that change with the width: title bar height, window button width, card body
// padding (top, left) and mode title size.
Json layout_metrics(Harness& h) {
  return h
      .eval_js(R"JS(
        const px = (selector, property) =>
          parseFloat(getComputedStyle(document.querySelector(selector))[property]);
        return [px('.titlebar', 'height'), px('.titlebar-btn', 'width'),
                px('.main-card .ant-card-body', 'paddingTop'),
                px('.main-card .ant-card-body', 'paddingLeft'), px('.header .title', 'fontSize')];
      )JS")
      .value;
}

TEST_F(Workflow, ThemeToggleAndLayoutAtTwoWidths) {
  const fs::path shots = fs::path(SEALDROP_E2E_OUTPUT_DIR) / "snapshots";
  fs::create_directories(shots);
  // A screen with a selection and a result list on it.
  write_png(dir / "cat.png");
  fs::create_directory(dir / "sealed");
  pick_files({dir / "cat.png", dir / "missing.gif"});
  pick_folder(dir / "sealed");
  type_password("pw");
  run_batch();
  ASSERT_EQ(page.count(kResultRows), 2);
  page.park_pointer();
  ASSERT_TRUE(h.wait_for("document.querySelector('.ant-message-notice') === null"));

  EXPECT_EQ(page.count(".app-container.dark"), 0);
  EXPECT_EQ(layout_metrics(h), Json({32, 40, 12, 14, 18}));
  EXPECT_TRUE(h.snapshot(shots / "light-400x600.png"));

  ASSERT_TRUE(page.click(kThemeToggle));
  ASSERT_TRUE(h.wait_for("document.querySelector('.app-container.dark') !== null"));
  page.park_pointer();
  h.pump(400ms);  // colour transitions
  EXPECT_TRUE(h.snapshot(shots / "dark-400x600.png"));
  ASSERT_TRUE(page.click(kThemeToggle));
  ASSERT_TRUE(h.wait_for("document.querySelector('.app-container.dark') === null"));

  ASSERT_TRUE(h.resize(800, 700));
  page.park_pointer();
  h.pump(400ms);
  EXPECT_EQ(layout_metrics(h), Json({36, 46, 16, 20, 20}));
  EXPECT_TRUE(h.snapshot(shots / "light-800x700.png"));
  ASSERT_TRUE(h.resize(400, 600));
}

// Whether `password` opens the container at `sealed` and gives back `original`.
bool opens_with(const fs::path& sealed, const std::string& password, const Bytes& original) {
  const Bytes container = read_file(sealed);
  const auto plain = decrypt_data(container, normalize_key(password));
  return plain && *plain == original;
}

// Real key presses at a machine's pace (all sent before the app handles the first) and
// at a brisk typist's, Tab to the confirmation (past the show/hide toggle), then a click
// on the submit button straight after the last key: the click reaches the page before
// most keys do. The page must still hand the host every character, and the keys must
// not end up anywhere else.
TEST_F(Workflow, TypedPasswordReachesTheHostWhole) {
  constexpr char kTyped[] = "s3cret Pw#42";
  for (const auto gap : {0ms, 40ms}) {
    SCOPED_TRACE("gap between keys: " + std::to_string(gap.count()) + " ms");
    ASSERT_TRUE(reload_page());
    TempDir run;
    write_png(run / "cat.png");
    fs::create_directory(run / "sealed");
    pick_files({run / "cat.png"});
    pick_folder(run / "sealed");
    const auto password_at = h.screen_point_of(kPassword);
    const auto submit_at = h.screen_point_of(kSubmit);
    ASSERT_TRUE(password_at && submit_at);

    Pointer pointer(h);
    Keyboard keyboard(h);
    const auto click_now = [&](ScreenPoint at) {
      pointer.move_to(at, 0ms);
      pointer.press(0ms);
      pointer.release(0ms);
    };
    // The order in which the page saw the input, shown when the scenario fails.
    ASSERT_TRUE(h.eval_js(R"JS(
      const start = performance.now();
      window.__e2eInput = [];
      for (const type of ['keydown', 'mousedown', 'click', 'focusin'])
        document.addEventListener(type, (e) => window.__e2eInput.push(
            `${Math.round(performance.now() - start)} ${type} ${e.key ?? ''} ${e.target.tagName}`), true);
      return null;)JS")
                    .ok);
    pointer.click(*password_at);
    ASSERT_TRUE(h.wait_for("document.activeElement?.type === 'password'"));
    ASSERT_TRUE(keyboard.type(kTyped, gap));
    ASSERT_TRUE(keyboard.press(XK_Tab));
    ASSERT_TRUE(keyboard.press(XK_Tab));
    ASSERT_TRUE(keyboard.type(kTyped, gap));
    click_now(*submit_at);

    ASSERT_TRUE(batch_answered(0))
        << h.eval_js(
                "return [...document.querySelectorAll('.form-section input, .error-text')]"
                ".map((e) => e.value ?? e.textContent);")
               .value
        << h.eval_js("return window.__e2eInput;").value;
    EXPECT_EQ(row_outcomes(), Json({"success"}));
    h.pump(500ms);  // a stray key on the submit button would start a second batch by now
    EXPECT_EQ(names_in(run / "sealed"), (std::set<std::string>{"cat.enc"}));
    EXPECT_TRUE(opens_with(run / "sealed" / "cat.enc", kTyped, read_file(run / "cat.png")));
    // The estimator runs in its worker, loaded from the app's own scheme.
    EXPECT_TRUE(h.wait_for("document.querySelector('.strength-label') !== null", 20s));
  }
}

TEST_F(Workflow, ConfirmationMustMatchAndEnterSubmits) {
  write_png(dir / "cat.png");
  fs::create_directory(dir / "sealed");
  pick_files({dir / "cat.png"});
  pick_folder(dir / "sealed");
  Keyboard keyboard(h);

  const std::string confirmation_top =
      "document.querySelector(" + Json(kConfirmation).dump() + ").getBoundingClientRect().top";
  const Json top_before = h.eval_js("return " + confirmation_top + ";").value;

  // Each field is clicked once the keys before have landed: a click may overtake keys.
  ASSERT_TRUE(page.click(kPassword));
  ASSERT_TRUE(keyboard.type("abc123"));
  ASSERT_TRUE(h.wait_for("document.activeElement?.value === 'abc123'"));
  // The strength meter shows in a row kept for it: the confirmation field stays put.
  ASSERT_TRUE(h.wait_for("document.querySelector('.strength-label') !== null", 20s));
  EXPECT_EQ(h.eval_js("return " + confirmation_top + ";").value, top_before);
  ASSERT_TRUE(page.click(kConfirmation));
  ASSERT_TRUE(keyboard.type("abc124"));
  ASSERT_TRUE(h.wait_for("document.activeElement?.value === 'abc124'"));
  ASSERT_TRUE(page.click(kSubmit));
  ASSERT_TRUE(h.wait_for("document.querySelector('.error-text') !== null"));
  EXPECT_EQ(page.texts(".error-text"), Json({" 两次输入的密码不一致"}));
  EXPECT_EQ(h.eval_js("return document.activeElement?.placeholder ?? null;").value,
            "请再次输入密码");
  h.pump(300ms);
  EXPECT_EQ(page.count(kResultRows), 0);
  EXPECT_TRUE(names_in(dir / "sealed").empty());

  // Mended with Backspace (which clears the error), then sent with Enter.
  ASSERT_TRUE(keyboard.press(XK_BackSpace));
  ASSERT_TRUE(h.wait_for("document.querySelector('.error-text') === null"));
  ASSERT_TRUE(keyboard.type("3"));
  ASSERT_TRUE(keyboard.press(XK_Return));
  ASSERT_TRUE(batch_answered(0));
  EXPECT_EQ(row_outcomes(), Json({"success"}));
  EXPECT_TRUE(opens_with(dir / "sealed" / "cat.enc", "abc123", read_file(dir / "cat.png")));

  // Enter in the password field of decrypt mode, which has no confirmation.
  fs::create_directory(dir / "restored");
  ASSERT_TRUE(page.click(kDecryptTab));
  ASSERT_TRUE(h.wait_for("document.querySelector('.drop-zone') !== null"));
  EXPECT_EQ(page.count(kConfirmation), 0);
  pick_files({dir / "sealed" / "cat.enc"});
  pick_folder(dir / "restored");
  ASSERT_TRUE(page.click(kPassword));
  ASSERT_TRUE(h.wait_for("document.activeElement?.type === 'password'"));
  ASSERT_TRUE(keyboard.press(XK_Return));
  ASSERT_TRUE(batch_answered(1));
  EXPECT_EQ(row_outcomes(), Json({"success"}));
  EXPECT_EQ(read_file(dir / "restored" / "cat.png"), read_file(dir / "cat.png"));
}

// The pointer rests on "取消" as the batch ends, and the click that follows lands
// where the cancel button was: no new batch may start.
TEST_F(Workflow, LateClickOnCancelStartsNothing) {
  write_file(dir / "big.mp4", {});
  fs::resize_file(dir / "big.mp4", 300u << 20);
  fs::create_directory(dir / "sealed");
  pick_files({dir / "big.mp4"});
  pick_folder(dir / "sealed");
  type_password("pw");
  const int before = finished_batches();
  ASSERT_TRUE(page.click(kSubmit));
  ASSERT_TRUE(caught_running(kCancel, before)) << "the batch ended before the pointer came";
  const auto cancel_at = h.screen_point_of(kCancel);
  ASSERT_TRUE(cancel_at);
  Pointer pointer(h);
  pointer.glide_to(*cancel_at);
  ASSERT_EQ(finished_batches(), before) << "the batch ended before the pointer came";

  ASSERT_TRUE(batch_answered(before));
  // The cancel button went with the batch, though the pointer rests where it was.
  EXPECT_EQ(page.count(kCancel), 0);
  forget_seen();
  pointer.press();
  pointer.release();
  h.pump(1s);  // a batch started by the click would have shown its progress by now
  EXPECT_FALSE(seen(".progress-section"));
  EXPECT_EQ(page.count(".submit-btn.ant-btn-loading"), 0);
  EXPECT_EQ(finished_batches(), before + 1);
  EXPECT_EQ(names_in(dir / "sealed"), (std::set<std::string>{"big.enc"}));
}

// Outputs whose names files held before the batch: the window asks about each in its turn,
// and every answer does what it says to the files on disk.
TEST_F(Workflow, ConflictQuestionSettlesEachExistingFile) {
  if (!host_asks_about_conflicts()) GTEST_SKIP() << "the host does not ask about existing files";
  const std::vector<std::string> stems = {"a", "b", "c"};
  std::vector<fs::path> inputs;
  fs::create_directory(dir / "sealed");
  const Bytes old_backup = {'o', 'l', 'd'};
  for (const std::string& stem : stems) {
    inputs.push_back(dir / (stem + ".png"));
    write_png(inputs.back());
    write_file(dir / "sealed" / (stem + ".enc"), old_backup);
  }
  pick_files(inputs);
  pick_folder(dir / "sealed");
  type_password("pw");

  // One answer each: keep both, skip, replace.
  const int before = finished_batches();
  ASSERT_TRUE(page.click(kSubmit));
  for (const auto& [name, answer] :
       {std::pair{"a.enc", ".conflict-keep-both"}, std::pair{"b.enc", ".conflict-skip"},
        std::pair{"c.enc", ".conflict-replace"}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(question_about(name)) << page.texts(kQuestion);
    EXPECT_EQ(page.texts(".conflict-dialog .ant-modal-title"), Json({"文件已存在"}));
    EXPECT_EQ(page.texts(".conflict-dialog .ant-btn"), Json({"替换", "保留两者", "跳过"}));
    EXPECT_EQ(page.texts(".conflict-apply-to-rest"), Json({"对其余冲突执行相同操作"}));
    ASSERT_TRUE(page.click(answer));
    // The next question, or the end: never the same one twice.
    ASSERT_TRUE(h.wait_for("document.querySelector('.conflict-name')?.textContent !== " +
                           Json(name).dump()));
  }
  ASSERT_TRUE(batch_answered(before));
  // The skipped row comes first.
  EXPECT_EQ(row_outcomes(), Json({"skipped", "success", "success"}));
  EXPECT_EQ(page.texts(".results-list .result-file"),
            Json({"b.png", "a.png → a (1).enc", "c.png"}));
  EXPECT_EQ(page.texts(".results-list .result-msg")[0], "已跳过: 文件已存在");
  EXPECT_TRUE(toast_shows("完成: 成功 2 个, 跳过 1 个"));
  EXPECT_EQ(names_in(dir / "sealed"),
            (std::set<std::string>{"a.enc", "a (1).enc", "b.enc", "c.enc"}));
  EXPECT_EQ(read_file(dir / "sealed" / "a.enc"), old_backup);
  EXPECT_EQ(read_file(dir / "sealed" / "b.enc"), old_backup);
  EXPECT_TRUE(opens_with(dir / "sealed" / "a (1).enc", "pw", read_file(dir / "a.png")));
  EXPECT_TRUE(opens_with(dir / "sealed" / "c.enc", "pw", read_file(dir / "c.png")));

  // Once more, the first answer for the rest too: no other question comes.
  const auto sealed_before = names_in(dir / "sealed");
  ASSERT_TRUE(page.click(kSubmit));
  ASSERT_TRUE(question_about("a.enc"));
  ASSERT_TRUE(page.click(".conflict-apply-to-rest input"));
  ASSERT_TRUE(h.wait_for("document.querySelector('.conflict-apply-to-rest input').checked"));
  ASSERT_TRUE(page.click(".conflict-skip"));
  ASSERT_TRUE(batch_answered(before + 1));
  EXPECT_EQ(page.count(kQuestion), 0);
  EXPECT_EQ(page.count(".results-list .result-skipped"), 3);
  EXPECT_TRUE(toast_shows("完成: 成功 0 个, 跳过 3 个"));
  EXPECT_EQ(names_in(dir / "sealed"), sealed_before);
  EXPECT_EQ(read_file(dir / "sealed" / "a.enc"), old_backup);
}

// What the layout must keep, as a list of faults (empty when whole): every form group whole
// inside the form's scroll area or wholly out of it, none squeezed, and the area scrolling when
// one is out; no other scroll area but the two lists; the header, the tabs and the bottom
// section inside the card; the submit button shown; at least two whole rows of results, the
// rest scrolling.
constexpr char kLayoutFaults[] = R"JS(
  // Measured after a rendering step, as a user sees it: the page's size observers have run.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const faults = [];
  const box = (e) => e.getBoundingClientRect();
  const within = (r, outer) => r.top >= outer.top - 0.5 && r.bottom <= outer.bottom + 0.5;
  const area = document.querySelector('.form-section');
  const view = box(area);
  let out = 0;
  for (const group of area.querySelectorAll(':scope > .form-group')) {
    const name = group.querySelector('.label')?.textContent;
    const r = box(group);
    const outside = r.bottom <= view.top + 0.5 || r.top >= view.bottom - 0.5;
    if (outside) out += 1;
    if (!within(r, view) && !outside) faults.push(name + ' cut');
    const look = getComputedStyle(group);
    if (!outside && (look.opacity !== '1' || look.visibility !== 'visible'))
      faults.push(name + ' hidden in view');
    if (group.scrollHeight > group.clientHeight + 1) faults.push(name + ' squeezed');
  }
  if (out > 0 && area.scrollHeight <= area.clientHeight) faults.push('fields out of view, no scrolling');
  if (out === area.querySelectorAll(':scope > .form-group').length) faults.push('no field in view');
  for (const e of document.querySelectorAll('.app-container *')) {
    const overflow = getComputedStyle(e).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && e.scrollHeight > e.clientHeight + 1 &&
        !e.matches('.form-section, .file-list, .results-list'))
      faults.push('another scroll area: ' + e.className);
  }
  const card = box(document.querySelector('.main-card'));
  for (const part of ['.header', '.mode-tabs', '.form-section', '.bottom-section'])
    if (!within(box(document.querySelector(part)), card)) faults.push(part + ' outside the card');
  const submit = document.querySelector('.submit-btn');
  const s = box(submit);
  const hit = document.elementFromPoint(s.left + s.width / 2, s.top + s.height / 2);
  // An open question about an existing file lies over the whole window, as it should.
  if (!submit.contains(hit) && !hit?.closest('.ant-modal-root')) faults.push('submit button covered');
  if (s.bottom > innerHeight) faults.push('submit button below the window');
  const list = document.querySelector('.results-list');
  if (list) {
    const rows = [...list.querySelectorAll('.ant-list-item')];
    const shown = rows.filter((row) => within(box(row), box(list))).length;
    if (shown < Math.min(2, rows.length)) faults.push('result rows shown: ' + shown);
    if (shown < rows.length && list.scrollHeight <= list.clientHeight) faults.push('results do not scroll');
  }
  return faults;
)JS";

TEST_F(Workflow, LayoutStaysWholeAtBothSizes) {
  const fs::path shots = fs::path(SEALDROP_E2E_OUTPUT_DIR) / "snapshots";
  fs::create_directories(shots);
  // 200 inputs; the first is large, so that a batch over them runs for a while.
  write_png(dir / "cat.png");
  std::vector<fs::path> many{dir / "a-large-video.mp4"};
  write_file(many.front(), {});
  fs::resize_file(many.front(), 256u << 20);
  for (int i = 1; i < 200; ++i) {
    many.push_back(dir / ("photo-" + std::to_string(1000 + i) + ".png"));
    fs::copy_file(dir / "cat.png", many.back());
  }

  // Chinese snapshots keep their names; English ones are named "en-…".
  std::string prefix;
  const auto check = [&](const std::string& state, std::chrono::milliseconds rest = 400ms) {
    h.pump(rest);  // the form comes to rest
    const JsResult faults = h.eval_js(kLayoutFaults);
    ASSERT_TRUE(faults.ok) << faults.value;
    EXPECT_EQ(faults.value, Json::array()) << state << "\n" << h.eval_js(kFormView).value;
  };
  const auto shoot = [&](const std::string& name) {
    // A toast may cover the theme toggle at 400 px; it closes after 3 s.
    ASSERT_TRUE(h.wait_for("document.querySelector('.ant-message-notice') === null"));
    page.park_pointer();
    h.pump(400ms);
    EXPECT_TRUE(h.snapshot(shots / (prefix + "light-" + name + ".png")));
    ASSERT_TRUE(page.click(kThemeToggle));
    ASSERT_TRUE(h.wait_for("document.querySelector('.app-container.dark') !== null"));
    page.park_pointer();
    h.pump(400ms);
    check(name + ", dark");
    EXPECT_TRUE(h.snapshot(shots / (prefix + "dark-" + name + ".png")));
    ASSERT_TRUE(page.click(kThemeToggle));
    ASSERT_TRUE(h.wait_for("document.querySelector('.app-container.dark') === null"));
  };
  const bool asks = host_asks_about_conflicts();
  // Both languages, English with its longer texts too; the page starts in the one its
  // storage remembers. Whatever happens below, the next scenarios start in Chinese.
  struct ForgetLanguage {
    Harness& h;
    ~ForgetLanguage() { h.eval_js("localStorage.removeItem('sealdrop.language'); return null;"); }
  } forget{h};
  struct Run {
    std::string language;
    int width;
    int height;
  };
  for (const auto& [language, width, height] :
       {Run{"zh", 400, 600}, Run{"zh", 800, 700}, Run{"en", 400, 600}, Run{"en", 800, 700}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(language + " " + size);
    prefix = language == "zh" ? "" : language + "-";
    ASSERT_TRUE(
        h.eval_js("localStorage.setItem('sealdrop.language', '" + language + "'); return null;")
            .ok);
    ASSERT_TRUE(reload_page());
    ASSERT_TRUE(h.wait_for(
        "document.querySelector('.titlebar-title')?.textContent === " +
        Json(language == "zh" ? "Norvane文件加密工具" : "Norvane File Encryption").dump()));
    ASSERT_TRUE(h.resize(width, height));
    const fs::path sealed = dir / ("sealed-" + prefix + size);
    const fs::path restored = dir / ("restored-" + prefix + size);
    fs::create_directory(sealed);
    fs::create_directory(restored);

    check("empty form");
    pick_files({dir / "cat.png"});
    pick_folder(sealed);
    type_password("correct horse 42");
    check("one file");
    run_batch();
    ASSERT_EQ(page.count(kResultRows), 1);
    check("one result");
    shoot(size + "-one-result");

    pick_files(many);
    check("200 files");
    run_batch();
    ASSERT_EQ(page.count(kResultRows), 200);
    check("200 results");
    shoot(size + "-many-results");
    // The wheel takes the form down to its last field and back, each rest whole.
    bring_into_view(kConfirmation);
    check("200 results, scrolled down to the confirmation");
    bring_into_view(kFilesButton);
    check("200 results, scrolled back up to the file picker");

    // A second batch over the same files into the same folder. Its first output exists, so
    // it stops there and asks: the running window, held still, with the question over it.
    const int before = finished_batches();
    ASSERT_TRUE(page.click(kSubmit));
    if (asks) {
      ASSERT_TRUE(question_about("a-large-video.enc"));
      EXPECT_EQ(page.count(".progress-section"), 1);
      EXPECT_EQ(page.count(kResultRows), 0) << "the last batch's results show during this one";
      EXPECT_TRUE(h.snapshot(shots / (prefix + "light-" + size + "-running.png")));
      check("running, asked about an existing file", 0ms);
      ASSERT_TRUE(page.click(".conflict-apply-to-rest input"));
      ASSERT_TRUE(h.wait_for("document.querySelector('.conflict-apply-to-rest input').checked"));
      ASSERT_TRUE(page.click(".conflict-replace"));
    }
    ASSERT_TRUE(batch_answered(before));
    ASSERT_EQ(page.count(kResultRows), 200);
    EXPECT_EQ(page.count(".results-list .result-success"), 200);
    EXPECT_EQ(page.count(kQuestion), 0);

    ASSERT_TRUE(page.click(kDecryptTab));
    ASSERT_TRUE(h.wait_for("document.querySelector('.drop-zone') !== null"));
    check("decrypt, empty");
    std::vector<fs::path> containers;
    for (const fs::path& input : many)
      containers.push_back(sealed / (input.stem().string() + ".enc"));
    pick_files(containers);
    pick_folder(restored);
    run_batch();
    ASSERT_EQ(page.count(kResultRows), 200);
    check("decrypt, 200 results");
    shoot(size + "-decrypt-results");
  }
  ASSERT_TRUE(h.resize(400, 600));
}

// Every regular file of a tree, by its path in the tree, with its bytes; links are not followed.
std::map<std::string, Bytes> tree_files(const fs::path& root) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[fs::relative(entry.path(), root).string()] = read_file(entry.path());
  return files;
}

// A folder dropped on the window is encrypted into a mirrored tree, and that tree dropped back
// is decrypted to the same files, empty folders too. Strong containers keep the names, so the
// restored tree can be compared name for name.
TEST_F(Workflow, DroppedFolderIsEncryptedAndDecryptedBack) {
  struct ForgetChoice {
    Harness& h;
    ~ForgetChoice() { h.eval_js("localStorage.clear(); return null;"); }
  } forget{h};
  const JsResult summary_known = h.invoke("folder_summary", {{"path", dir.path().string()}});
  if (!summary_known.ok && summary_known.value == "Command folder_summary not found")
    GTEST_SKIP() << "the host does not walk folders yet";

  const fs::path album = dir / "相册 2024";
  fs::create_directories(album / "旅行" / "day 1");
  fs::create_directories(album / "empty");
  write_png(album / "cat.png");
  write_file(album / "旅行" / "day 1" / "notes.md", {'#', ' ', 'd', 'a', 'y', '\n'});
  write_file(album / ".hidden", {0, 1, 2, 3});
  fs::create_symlink(album / "cat.png", album / "link.png");
  fs::create_directory(dir / "sealed");
  fs::create_directory(dir / "restored");
  const auto drop_folder = [&](const fs::path& folder) {
    char* text = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    const std::string line = std::string(text) + "\r\n";
    g_free(text);
    ASSERT_TRUE(shell::gtk::simulate_drop(h.app(), "main", line));
  };

  bring_into_view(kStrongSwitch);
  ASSERT_TRUE(page.click(kStrongSwitch));
  ASSERT_TRUE(h.wait_for("document.querySelector(" + Json(kStrongSwitch).dump() +
                         ")?.getAttribute('aria-checked') === 'true'"));
  drop_folder(album);
  // One item, counted by the host: the link is not followed, so three files.
  ASSERT_TRUE(
      h.wait_for("document.querySelector('.file-list .folder-item .file-name')"
                 "?.textContent.startsWith('相册 2024 · 3 个文件 · ')"))
      << page.texts(".file-list .file-name");
  pick_folder(dir / "sealed");
  type_password("folders, whole");
  bring_into_view(kSubmit);
  run_batch();
  // The link's row comes first, skipped; its path in the tree names it.
  EXPECT_EQ(row_outcomes(), Json({"skipped", "success", "success", "success"}));
  EXPECT_EQ(page.texts(".results-list .result-file")[0], "相册 2024/link.png");
  EXPECT_TRUE(toast_shows("完成: 成功 3 个, 跳过 1 个"));
  EXPECT_TRUE(fs::is_directory(dir / "sealed" / "相册 2024" / "empty"));
  EXPECT_EQ(tree_files(dir / "sealed" / "相册 2024").size(), 3u);

  // Back: the mirrored tree, with a stray file that is no container, into another folder.
  write_file(dir / "sealed" / "相册 2024" / "readme.txt", {'h', 'i'});
  ASSERT_TRUE(page.click(kDecryptTab));
  ASSERT_TRUE(h.wait_for("document.querySelector('.drop-zone') !== null"));
  drop_folder(dir / "sealed" / "相册 2024");
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .folder-item').length === 1"));
  pick_folder(dir / "restored");
  bring_into_view(kSubmit);
  run_batch();
  EXPECT_EQ(row_outcomes(), Json({"success", "success", "success"}));
  EXPECT_TRUE(toast_shows("跳过 1 个非 .enc 文件"));

  std::map<std::string, Bytes> original = tree_files(album);
  EXPECT_EQ(tree_files(dir / "restored" / "相册 2024"), original);
  EXPECT_TRUE(fs::is_directory(dir / "restored" / "相册 2024" / "empty"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "restored" / "相册 2024" / "link.png")));
}

}  // namespace
}  // namespace sealdrop::e2e
