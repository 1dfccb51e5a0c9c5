// The host's dispatch without a display: each message a page may send, and the answer it
// gets, through the app's real permission list, command router and services; events and
// opened files as the host delivers them to a window's page.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/app_settings.hpp"
#include "lib/command_router.hpp"
#include "shell/app.hpp"
#include "shell/bridge_script.hpp"
#include "shell/builtin_services.hpp"
#include "shell/frame_key.hpp"
#include "shell/host.hpp"
#include "support/files.hpp"

namespace sealdrop::shell {
namespace {

// The main thread, run by the test itself: tasks wait until it runs them.
class PendingTasks final : public MainThread {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Runs what was posted, and what that posts in turn, until nothing is left.
  void run_all() {
    while (true) {
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
      }
      if (batch.empty()) return;
      for (auto& task : batch) task();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// A window whose page is a record of the scripts the host ran in it.
class ScriptedWindow final : public HostWindow {
 public:
  using HostWindow::HostWindow;
  void* native_window() const override { return nullptr; }
  bool is_open() const override { return true; }
  bool shows_embedded_page() const override { return embedded; }
  void evaluate(const std::string& script) override { scripts.push_back(script); }
  void present() override { ++presented; }
  void set_title(const std::string& title) override { titles.push_back(title); }

  bool embedded = true;
  std::vector<std::string> titles;
  std::vector<std::string> scripts;
  int presented = 0;
};

struct Answer {
  bool ok = false;
  Json value;
};

class Dispatch : public testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_shared<Host>(make_app_settings(), tasks_);
    host_->add_service(make_event_service(*host_));
    host_->add_service(make_app_service(*host_, "2.40.5"));
    host_->add_service(make_opener_service());
    host_->set_handler([router = std::make_shared<CommandRouter>()](Invocation& invocation) {
      return router->handle(invocation);
    });
    ASSERT_TRUE(host_->create_windows(
        [](const WindowSettings& settings) { return std::make_unique<ScriptedWindow>(settings); }));
    window_ = static_cast<ScriptedWindow*>(host_->find_window("main"));
    ASSERT_NE(window_, nullptr);
  }

  // Sends one message as the window's page would and waits for the answer, which may come
  // from another thread.
  Answer send(std::string_view message, std::string_view key) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    host_->dispatch(*window_, key, message, Responder([promise](bool ok, Json value) {
      promise->set_value({ok, std::move(value)});
    }));
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      throw std::runtime_error("no answer within 60 s to " + std::string(message));
    return answer.get();
  }
  Answer send(std::string_view message) { return send(message, window_->frame_key()); }
  Answer invoke(const std::string& command, Json args = Json::object()) {
    return send(Json{{"cmd", command}, {"args", std::move(args)}}.dump());
  }

  std::shared_ptr<PendingTasks> tasks_ = std::make_shared<PendingTasks>();
  std::shared_ptr<Host> host_;
  ScriptedWindow* window_ = nullptr;
};

// `arrays` nested arrays as the data of an encryption.
std::string nested_call(int arrays) {
  std::string data;
  for (int i = 0; i < arrays; ++i) data += '[';
  for (int i = 0; i < arrays; ++i) data += ']';
  return R"({"cmd":"aes_encrypt","args":{"key":"k","data":)" + data + "}}";
}

TEST_F(Dispatch, MessagesAndTheirAnswers) {
  const AppSettings& settings = host_->settings();
  const struct {
    std::string message;
    bool ok;
    Json answer;
  } cases[] = {
      // Malformed, however it is malformed; nesting is refused before anything is built.
      {"", false, "malformed IPC message"},
      {"{\"cmd\":", false, "malformed IPC message"},
      {"[\"aes_encrypt\"]", false, "malformed IPC message"},
      {R"({"args":{}})", false, "malformed IPC message"},
      {R"({"cmd":7})", false, "malformed IPC message"},
      {nested_call(5'000), false, "malformed IPC message"},
      {nested_call(63), false, "malformed IPC message"},
      // The call's object, args and 62 arrays: 64 levels in all reach the command.
      {nested_call(62), false,
       "invalid args `data` for command `aes_encrypt`: invalid type: sequence, expected u8"},
      // Commands: matched exactly, their argument errors as the router words them.
      {R"({"cmd":"AES_ENCRYPT"})", false, "Command AES_ENCRYPT not found"},
      {R"({"cmd":"aes_encrypt "})", false, "Command aes_encrypt  not found"},
      {R"({"cmd":"no_such_command","args":{"password":"pw"}})", false,
       "Command no_such_command not found"},
      {R"({"cmd":"aes_encrypt","args":{}})", false,
       "invalid args `data` for command `aes_encrypt`: command aes_encrypt missing required "
       "key data"},
      {R"({"cmd":"aes_encrypt"})", false,
       "invalid args `data` for command `aes_encrypt`: command aes_encrypt missing required "
       "key data"},
      // Service operations: the permission list first, then a service that provides it.
      {R"({"cmd":"plugin:window|set_size","args":{"value":1}})", false,
       "Command plugin:window|set_size not allowed by ACL"},
      {R"({"cmd":"plugin:window|hide"})", false, "Command plugin:window|hide not allowed by ACL"},
      {R"({"cmd":"plugin:opener|open_path"})", false,
       "Command plugin:opener|open_path not allowed by ACL"},
      {R"({"cmd":"plugin:nothing|here"})", false, "Command plugin:nothing|here not allowed by ACL"},
      {R"({"cmd":"plugin:"})", false, "Command plugin: not allowed by ACL"},
      {R"({"cmd":"plugin:menu|new"})", false,
       "Command plugin:menu|new is not available in this shell"},
      {R"({"cmd":"plugin:app|name"})", true, settings.product_name},
      {R"({"cmd":"plugin:app|version"})", true, settings.version},
      {R"({"cmd":"plugin:app|identifier"})", true, settings.identifier},
      {R"({"cmd":"plugin:app|shell_version"})", true, "2.40.5"},
      {R"({"cmd":"plugin:app|take_opened_files"})", true, Json::array()},
      {R"({"cmd":"plugin:event|listen","args":{"event":"a b","handler":1}})", false,
       "invalid event name \"a b\""},
      {R"({"cmd":"plugin:event|listen","args":{"handler":1}})", false, "invalid event name \"\""},
      {R"({"cmd":"plugin:event|listen","args":{"event":"done","handler":"1"}})", false,
       "missing listener id \"handler\""},
      {R"({"cmd":"plugin:event|unlisten","args":{"event":"done"}})", false,
       "missing listener id \"eventId\""},
      {R"({"cmd":"plugin:event|listen","args":{"event":"encrypt-progress","handler":7}})", true, 7},
      {R"({"cmd":"plugin:event|unlisten","args":{"event":"encrypt-progress","eventId":7}})", true,
       nullptr},
      // The opener's scope: only well-formed web and mail addresses.
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"file:///etc/passwd"}})", false,
       "Not allowed to open url file:///etc/passwd"},
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"sealdrop://localhost/index.html"}})",
       false, "Not allowed to open url sealdrop://localhost/index.html"},
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"https://example.com/\n"}})", false,
       "Not allowed to open url https://example.com/\n"},
      {R"({"cmd":"plugin:opener|open_url","args":{"url":"https://exa mple.com/"}})", false,
       "Not allowed to open url https://exa mple.com/"},
  };
  for (const auto& c : cases) {
    const Answer answer = send(c.message);
    EXPECT_EQ(answer.ok, c.ok) << c.message.substr(0, 200) << ": " << answer.value;
    EXPECT_EQ(answer.value, c.answer) << c.message.substr(0, 200);
  }
}

// The page asks which language the user's locale names, and names its own language back:
// the window's title follows from the window's own titles, never from the page's words.
TEST_F(Dispatch, LocaleAndTheLanguageOfTheWindowTitle) {
  const AppSettings& settings = host_->settings();
  EXPECT_EQ(invoke("plugin:app|locale").value,
            (Json{{"locale", settings.locale}, {"language", settings.language}}));

  const struct {
    Json args;
    bool ok;
    Json answer;
  } cases[] = {
      {{{"language", "en"}}, true, nullptr},
      {{{"language", "zh"}}, true, nullptr},
      {{{"language", "fr"}}, false, "unknown language \"fr\""},
      {{{"language", "文件加密工具"}}, false, "unknown language \"文件加密工具\""},
      {{{"language", 1}}, false, "unknown language \"\""},
      {Json::object(), false, "unknown language \"\""},
  };
  for (const auto& c : cases) {
    const Answer answer = invoke("plugin:app|set_language", c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.args;
    EXPECT_EQ(answer.value, c.answer) << c.args;
  }
  EXPECT_EQ(window_->titles, (std::vector<std::string>{"File Encryption Tool", "文件加密工具"}));
}

TEST_F(Dispatch, CommandRoundTrip) {
  const Answer encrypted = invoke("aes_encrypt", {{"data", {1, 2, 3}}, {"key", "pw"}});
  ASSERT_TRUE(encrypted.ok) << encrypted.value;
  ASSERT_TRUE(encrypted.value.is_array());
  EXPECT_EQ(encrypted.value.size(), 32u);
  const Answer decrypted =
      invoke("aes_decrypt", {{"encryptedData", encrypted.value}, {"key", "pw"}});
  ASSERT_TRUE(decrypted.ok) << decrypted.value;
  EXPECT_EQ(decrypted.value, Json({1, 2, 3}));
}

// Only the page's own bridge may call: served from the embedded assets, and signed with the
// key only its top frame holds.
TEST_F(Dispatch, RefusesMessagesFromElsewhere) {
  const std::string call = R"({"cmd":"plugin:app|name"})";
  const std::string other_key = make_frame_key();
  for (const std::string& key : {std::string(), std::string("guess"), other_key,
                                 window_->frame_key().substr(1), window_->frame_key() + "0"}) {
    const Answer answer = send(call, key);
    EXPECT_FALSE(answer.ok) << key;
    EXPECT_EQ(answer.value, "IPC call refused: the message did not come from the page's top frame")
        << key;
  }
  window_->embedded = false;
  const Answer elsewhere = send(call);
  EXPECT_FALSE(elsewhere.ok);
  EXPECT_EQ(elsewhere.value, "IPC call refused: the page was not served from the embedded assets");
  window_->embedded = true;
  EXPECT_EQ(send(call).value, host_->settings().product_name);
}

TEST(FrameKey, IsFreshHexForEachWindow) {
  std::set<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    const std::string key = make_frame_key();
    ASSERT_EQ(key.size(), 32u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 8u);
}

// Events reach the listeners of the page, in emission order, whatever thread emits them,
// and only while the page listens.
TEST_F(Dispatch, EventsReachOnlyListeningPagesInOrder) {
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "e2e-order"}, {"handler", 1}}).ok);
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) host_->emit("e2e-order", Json{{"n", i}});
  });
  worker.join();
  host_->emit("nobody-listens", 1);
  tasks_->run_all();
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i)
    expected.push_back(event_dispatch_script("e2e-order", Json{{"n", i}}.dump()));
  EXPECT_EQ(window_->scripts, expected);

  // The page's own emissions, to every window and to one by label.
  window_->scripts.clear();
  ASSERT_TRUE(invoke("plugin:event|emit", {{"event", "e2e-order"}, {"payload", 99}}).ok);
  ASSERT_TRUE(invoke("plugin:event|emit_to",
                     {{"event", "e2e-order"}, {"target", {{"label", "main"}}}, {"payload", "a"}})
                  .ok);
  ASSERT_TRUE(
      invoke("plugin:event|emit_to", {{"event", "e2e-order"}, {"target", "other"}, {"payload", 0}})
          .ok);
  tasks_->run_all();
  EXPECT_EQ(window_->scripts, (std::vector<std::string>{
                                  event_dispatch_script("e2e-order", "99"),
                                  event_dispatch_script("e2e-order", "\"a\""),
                              }));

  // Unlistened, or the page replaced: nothing more arrives.
  window_->scripts.clear();
  ASSERT_TRUE(invoke("plugin:event|unlisten", {{"event", "e2e-order"}, {"eventId", 1}}).ok);
  host_->emit("e2e-order", 1);
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "other"}, {"handler", 2}}).ok);
  host_->page_loading(*window_);
  host_->emit("other", 2);
  tasks_->run_all();
  EXPECT_TRUE(window_->scripts.empty()) << window_->scripts.front();
}

// The events of a command go through the window's event sink to its page.
TEST_F(Dispatch, CommandEventsReachThePage) {
  ASSERT_NE(window_->event_sink(), nullptr);
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "encrypt-progress"}, {"handler", 1}}).ok);
  window_->event_sink()->emit("encrypt-progress", Json{{"percent", 50}});
  tasks_->run_all();
  EXPECT_EQ(window_->scripts, (std::vector<std::string>{event_dispatch_script(
                                  "encrypt-progress", Json{{"percent", 50}}.dump())}));

  // Once the host is gone, the sink the command layer may still hold drops what it gets.
  const std::shared_ptr<EventSink> sink = window_->event_sink();
  window_ = nullptr;
  host_.reset();
  sink->emit("encrypt-progress", 1);
  tasks_->run_all();
}

// Files handed over by launches wait for the page to ask, then come as events while it
// listens; a new page asks again.
TEST_F(Dispatch, OpenedFilesWaitForThePage) {
  test::TempDir dir;
  std::ofstream(dir / "a.png") << "a";
  std::ofstream(dir / "b.png") << "b";
  const std::vector<std::string> first = {dir / "a.png", dir / "gone.png"};
  const std::vector<std::string> second = {dir / "b.png"};
  const Json first_set = {{"paths", {dir / "a.png"}}, {"folders", Json::array()}, {"missing", 1}};
  const Json second_set = {{"paths", {dir / "b.png"}}, {"folders", Json::array()}, {"missing", 0}};

  host_->files_opened(first);
  host_->files_opened({});  // a launch with no files only raises the window
  host_->files_opened(second);
  EXPECT_EQ(window_->presented, 3);
  tasks_->run_all();
  EXPECT_TRUE(window_->scripts.empty());
  EXPECT_EQ(invoke("plugin:app|take_opened_files").value, Json::array({first_set, second_set}));
  EXPECT_EQ(invoke("plugin:app|take_opened_files").value, Json::array());

  // Taken, but no listener: the set waits.
  host_->files_opened(second);
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "files-opened"}, {"handler", 3}}).ok);
  host_->files_opened(first);
  tasks_->run_all();
  EXPECT_EQ(window_->scripts,
            (std::vector<std::string>{event_dispatch_script("files-opened", first_set.dump())}));
  EXPECT_EQ(invoke("plugin:app|take_opened_files").value, Json::array({second_set}));

  // A new page listens first, then asks: what arrives in between waits for it to ask, so
  // that no set overtakes an older one.
  window_->scripts.clear();
  host_->page_loading(*window_);
  host_->files_opened(first);
  ASSERT_TRUE(invoke("plugin:event|listen", {{"event", "files-opened"}, {"handler", 4}}).ok);
  host_->files_opened(second);
  tasks_->run_all();
  EXPECT_TRUE(window_->scripts.empty());
  EXPECT_EQ(invoke("plugin:app|take_opened_files").value, Json::array({first_set, second_set}));
}

TEST(HostWindows, CreatedFromTheSettingsAndFreedWhenClosed) {
  const auto tasks = std::make_shared<PendingTasks>();
  const auto make = [](const WindowSettings& settings) {
    return std::make_unique<ScriptedWindow>(settings);
  };
  AppSettings settings;
  settings.windows.resize(3);
  settings.windows[0].label = "main";
  settings.windows[1].label = "later";
  settings.windows[1].create = false;
  settings.windows[2].label = "second";

  auto host = std::make_shared<Host>(settings, tasks);
  int last_closed = 0;
  host->on_last_window_closed([&] { ++last_closed; });
  ASSERT_TRUE(host->create_windows(make));
  EXPECT_EQ(host->find_window("later"), nullptr);
  HostWindow* main = host->find_window("main");
  HostWindow* second = host->find_window("second");
  ASSERT_TRUE(main && second);
  EXPECT_NE(main->frame_key(), second->frame_key());
  EXPECT_NE(main->event_sink(), second->event_sink());

  host->window_closed(*main);
  tasks->run_all();
  EXPECT_EQ(host->find_window("main"), nullptr);
  EXPECT_EQ(last_closed, 0);
  host->window_closed(*second);
  tasks->run_all();
  EXPECT_EQ(last_closed, 1);

  settings.windows[2].label = "main";
  const auto twice = std::make_shared<Host>(settings, tasks)->create_windows(make);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "a window labelled \"main\" already exists");
  settings.windows = {settings.windows[1]};
  const auto none = std::make_shared<Host>(settings, tasks)->create_windows(make);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the settings create no window");
}

}  // namespace
}  // namespace sealdrop::shell
