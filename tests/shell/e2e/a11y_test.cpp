// The window as a screen reader meets it: the accessibility tree that AT-SPI gives another
// process, walked by tests/shell/e2e/a11y_tree.py through python3-pyatspi, against a table.
// Every control has its role and name; the result rows read as their text.
//
// The program runs under its own session bus (dbus-run-session) and starts the accessibility
// bus itself; the app joins it as any GTK program does.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/page.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

// The session's accessibility bus (at-spi-bus-launcher; the registry is started on demand),
// up once its name is owned on the session bus.
class AccessibilityBus {
 public:
  AccessibilityBus() {
    pid_ = fork();
    if (pid_ == 0) {
      execl(SEALDROP_AT_SPI_BUS_LAUNCHER, SEALDROP_AT_SPI_BUS_LAUNCHER, "--launch-immediately",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("could not start at-spi-bus-launcher");
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      const std::string why = error ? error->message : "?";
      g_clear_error(&error);
      throw std::runtime_error("no session bus (run under dbus-run-session): " + why);
    }
    for (int waited = 0; waited < 200; ++waited) {
      GVariant* reply = g_dbus_connection_call_sync(
          session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"),
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      gboolean owned = FALSE;
      if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
      }
      if (owned) {
        g_object_unref(session);
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    g_object_unref(session);
    throw std::runtime_error("at-spi-bus-launcher did not take its name");
  }
  ~AccessibilityBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

 private:
  pid_t pid_ = -1;
};

struct Node {
  int depth = 0;
  std::string role, name;
  bool focusable = false;
};

std::ostream& operator<<(std::ostream& out, const Node& node) {
  return out << std::string(std::size_t(node.depth) * 2, ' ') << "[" << node.role << "] \""
             << node.name << "\"" << (node.focusable ? " focusable" : "");
}

std::string listing(const std::vector<Node>& nodes) {
  std::ostringstream out;
  for (const Node& node : nodes) out << node << "\n";
  return out.str();
}

// What a control or a row is to the reader: its role and its name.
using Entry = std::pair<std::string, std::string>;

class Accessibility : public testing::Test {
 protected:
  // The tree of this process's windows as another process reads it through AT-SPI. The main
  // loop keeps running meanwhile: the window answers the reader's questions from it.
  std::vector<Node> tree() {
    const fs::path out = dir / "tree.json";
    const pid_t walker = fork();
    if (walker == 0) {
      const std::string pid = std::to_string(getppid());
      if (!freopen(out.c_str(), "w", stdout)) _exit(126);
      execl(SEALDROP_SYSTEM_PYTHON, SEALDROP_SYSTEM_PYTHON, SEALDROP_A11Y_TREE, pid.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    for (int waited = 0; waitpid(walker, &status, WNOHANG) == 0; ++waited) {
      if (waited > 1200) {  // a minute
        kill(walker, SIGKILL);
        waitpid(walker, &status, 0);
        ADD_FAILURE() << "the accessibility walk did not end";
        return {};
      }
      h.pump(50ms);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walk failed";
    std::ifstream file(out);
    const Json parsed = Json::parse(file, nullptr, false);
    std::vector<Node> nodes;
    if (!parsed.is_array()) return nodes;
    for (const Json& entry : parsed)
      nodes.push_back({entry[0].get<int>(), entry[1].get<std::string>(),
                       entry[2].get<std::string>(), entry[3].get<bool>()});
    return nodes;
  }

  // The page's part of the tree: the web document and everything in it.
  static std::vector<Node> page_part(const std::vector<Node>& nodes) {
    std::vector<Node> part;
    int document = -1;
    for (const Node& node : nodes) {
      if (document >= 0 && node.depth <= document) break;
      if (document < 0 && node.role == "document web") document = node.depth;
      if (document >= 0) part.push_back(node);
    }
    return part;
  }

  // The controls (whatever takes the keyboard focus) and the list rows, in tree order.
  static std::vector<Entry> controls(const std::vector<Node>& nodes, bool with_rows) {
    std::vector<Entry> found;
    for (const Node& node : page_part(nodes)) {
      if (node.role == "document web") continue;
      if (node.focusable || (with_rows && node.role == "list item"))
        found.emplace_back(node.role, node.name);
    }
    return found;
  }

  TempDir dir;
  AccessibilityBus bus;
  Harness h;
  Page page{h};
};

TEST_F(Accessibility, EveryControlHasItsRoleAndNameAndRowsReadAsTheirText) {
  const std::vector<Node> start = tree();
  ASSERT_FALSE(page_part(start).empty()) << listing(start);
  const std::vector<Entry> expected_start = {
      {"push button", "切换到深色主题"},
      {"push button", "切换到 English"},
      {"push button", "最小化"},
      {"push button", "最大化"},
      {"push button", "关闭"},
      {"link", "Norvane"},
      {"page tab", "加密"},
      {"page tab", "解密"},
      {"scroll pane", "加密"},  // the tab panel, named by its tab
      {"push button", "点击选择文件"},
      {"push button", "选择文件夹"},
      {"entry", "输出文件夹"},
      {"push button", "选择"},
      {"password text", "密码"},
      {"toggle button", "显示"},
      {"password text", "确认密码"},
      {"toggle button", "显示"},
      {"toggle button", "强加密"},
      {"push button", "开始批量加密"},
  };
  EXPECT_EQ(controls(start, false), expected_start) << listing(page_part(start));

  // A batch with two files written and one missing, then its result rows.
  const fs::path out = dir / "sealed";
  fs::create_directory(out);
  write_file(dir / "cat.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 'c', 'a', 't'});
  write_file(dir / "notes.txt", {'n', 'o', 't', 'e', 's'});
  h.queue_dialog_answer(Json::array(
      {(dir / "cat.jpg").string(), (dir / "gone.png").string(), (dir / "notes.txt").string()}));
  ASSERT_TRUE(page.click(".drop-zone"));
  ASSERT_TRUE(h.wait_for("document.querySelectorAll('.file-list .file-item').length === 3"));
  h.queue_dialog_answer(out.string());
  ASSERT_TRUE(page.click(".form-section .ant-input-suffix .ant-btn"));
  ASSERT_TRUE(page.type(".form-section input[type=password]", "a11y"));
  ASSERT_TRUE(page.type(".form-section input[placeholder=\"请再次输入密码\"]", "a11y"));
  ASSERT_TRUE(page.click(".submit-btn"));
  ASSERT_TRUE(
      h.wait_for("document.querySelectorAll('.results-list .ant-list-item').length === 3", 30s));
  const JsResult shown = h.eval_js(
      "return [...document.querySelectorAll('.results-list .ant-list-item .result-msg')]"
      ".map((e) => e.textContent);");
  ASSERT_TRUE(shown.ok && shown.value.is_array() && shown.value.size() == 3) << shown.value;
  // The failed row comes first.
  const std::string missing = shown.value[0].get<std::string>();
  EXPECT_TRUE(missing.starts_with("打开文件失败")) << missing;

  const std::vector<Node> after = tree();
  std::vector<Entry> rows;
  for (const Entry& entry : controls(after, true))
    if (entry.first == "list item" && !entry.second.starts_with("移除")) rows.push_back(entry);
  const std::vector<Entry> expected_rows = {
      {"list item", "cat.jpg"},       {"list item", "gone.png"},
      {"list item", "notes.txt"},     {"list item", "gone.png: " + missing},
      {"list item", "cat.jpg: 成功"}, {"list item", "notes.txt: 成功"},
  };
  EXPECT_EQ(rows, expected_rows) << listing(page_part(after));
  // The buttons of the rows and of the file list are named for what they do.
  std::vector<Entry> row_buttons;
  for (const Entry& entry : controls(after, false))
    if (entry.second == "打开所在文件夹" || entry.second.starts_with("移除"))
      row_buttons.push_back(entry);
  EXPECT_EQ(row_buttons, (std::vector<Entry>{{"push button", "移除 cat.jpg"},
                                             {"push button", "移除 gone.png"},
                                             {"push button", "移除 notes.txt"},
                                             {"push button", "打开所在文件夹"},
                                             {"push button", "打开所在文件夹"}}))
      << listing(page_part(after));
  // Nothing that takes the focus goes unnamed.
  for (const Entry& entry : controls(after, false))
    EXPECT_NE(entry.second, "") << entry.first << " without a name\n" << listing(page_part(after));
}

}  // namespace
}  // namespace sealdrop::e2e
