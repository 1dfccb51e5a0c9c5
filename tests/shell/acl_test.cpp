// The permission list of the main window and the opener's address scope.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/permissions.hpp"

namespace sealdrop {
namespace {

// Builds each expected name as "plugin:" plus the service, "|" and the operation; for example,
// service "window" with "close" gives "plugin:window|close".
std::set<std::string> expected_operations() {
  const std::pair<const char*, std::vector<const char*>> services[] = {
      {"window",
       {"available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "start_dragging",
        "theme",
        "title",
        "unmaximize"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
        "shell_version", "take_opened_files", "locale", "set_language"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"resources", {"close"}},
  };
  // A set, so a name listed twice in the table counts once.
  std::set<std::string> names;
  for (const auto& [service, operations] : services)
    for (const char* operation : operations)
      names.insert(std::string("plugin:") + service + "|" + operation);
  return names;
}

TEST(PermissionList, HoldsExactlyTheEntriesForMain) {
  const shell::PermissionList list = make_permission_list();
  const std::set<std::string> expected = expected_operations();
  // The table adds up to 104 names (window 32, menu 22, tray 11, app 10, path 8, dialog 5, image
  // 5, event 4, webview 4, opener 2, resources 1); because the set drops duplicates, a repeated
  // row would show up here as fewer than 104.
  ASSERT_EQ(expected.size(), 104u);

  std::set<std::string> listed;
  for (const shell::Permission& entry : list.entries) {
    listed.insert(entry.operation);
    EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << entry.operation;
    EXPECT_TRUE(entry.local_only) << entry.operation;
  }
  // Checking both the entry count and the set catches a list that repeats an operation, since the
  // duplicate collapses in listed but still counts in entries.
  EXPECT_EQ(list.entries.size(), 104u);
  EXPECT_EQ(listed, expected);
  // The third argument of check says whether the page is local; here it is, so every expected
  // operation must pass for main.
  for (const std::string& operation : expected)
    EXPECT_TRUE(list.check("main", operation, true)) << operation;
}

TEST(PermissionList, RefusesOperationsOffTheListWithTheAclText) {
  const shell::PermissionList list = make_permission_list();
  // Near misses must fail too: MINIMIZE and a trailing space show that matching is exact in case
  // and whitespace, and aes_encrypt shows that a name without the plugin prefix is refused.
  for (const char* operation :
       {"plugin:window|set_size", "plugin:window|hide", "plugin:window|show",
        "plugin:window|set_position", "plugin:window|set_decorations", "plugin:window|create",
        "plugin:opener|open_path", "plugin:webview|create_webview", "plugin:shell|execute",
        "plugin:window|MINIMIZE", "plugin:window|minimize ", "aes_encrypt"}) {
    const auto verdict = list.check("main", operation, true);
    ASSERT_FALSE(verdict) << operation;
    // The refusal carries a fixed text built from the operation name, e.g. "Command
    // plugin:window|hide not allowed by ACL".
    EXPECT_EQ(verdict.error(), std::string("Command ") + operation + " not allowed by ACL");
  }
}

// main2 and the empty name show that the window must match the whole name, not a prefix; the last
// check shows that a page that is not local is refused even in main.
TEST(PermissionList, OtherWindowsAndRemotePagesGetNothing) {
  const shell::PermissionList list = make_permission_list();
  for (const std::string& operation : expected_operations()) {
    EXPECT_FALSE(list.check("second", operation, true)) << operation;
    EXPECT_FALSE(list.check("main2", operation, true)) << operation;
    EXPECT_FALSE(list.check("", operation, true)) << operation;
    EXPECT_FALSE(list.check("main", operation, false)) << operation;
  }
}

// On success check yields the operation's address scope: open_url carries these four patterns in
// this order, while a window operation carries an empty scope.
TEST(PermissionList, OpenerOperationsCarryTheAddressScope) {
  const shell::PermissionList list = make_permission_list();
  const auto scope = list.check("main", "plugin:opener|open_url", true);
  ASSERT_TRUE(scope);
  EXPECT_EQ(std::vector<std::string>(scope->begin(), scope->end()),
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  const auto window_scope = list.check("main", "plugin:window|minimize", true);
  ASSERT_TRUE(window_scope);
  EXPECT_TRUE(window_scope->empty());
}

// Upper-case HTTPS passes, but http and https need the exact "//": "http:/" and "https:" without
// slashes fail; "mailto:" with nothing after it passes because * matches an empty run, while a
// leading space or an empty address fails.
TEST(OpenerScope, AllowsMailTelAndWebAddressesOnly) {
  const shell::PermissionList list = make_permission_list();
  const auto scope = *list.check("main", "plugin:opener|open_url", true);
  for (const char* url : {"mailto:someone@example.com", "tel:+861012345678", "http://example.com",
                          "https://example.com/path?q=1", "HTTPS://example.com/", "mailto:"})
    EXPECT_TRUE(shell::scope_allows(scope, url)) << url;
  for (const char* url :
       {"file:///etc/passwd", "sealdrop://localhost/index.html", "javascript:alert(1)",
        "smb://server/share", "ftp://example.com", "http:/example.com", "https:example.com",
        " https://example.com", "/usr/bin/xterm", ""})
    EXPECT_FALSE(shell::scope_allows(scope, url)) << url;
}

// * matches any run, including an empty one, other characters match themselves, and the whole text
// must be used up; for "*a" against "aaa" the star has to take "aa", so the first "a" it could
// stop before is not enough.
TEST(Glob, StarMatchesAnyRun) {
  EXPECT_TRUE(shell::glob_match("*", ""));
  EXPECT_TRUE(shell::glob_match("a*b*c", "aXXbYYc"));
  EXPECT_TRUE(shell::glob_match("a*b*c", "abc"));
  // "aXXbYY" has no final c, so whole-text matching refuses it.
  EXPECT_FALSE(shell::glob_match("a*b*c", "aXXbYY"));
  EXPECT_TRUE(shell::glob_match("main", "main"));
  EXPECT_FALSE(shell::glob_match("main", "mainx"));
  EXPECT_TRUE(shell::glob_match("*a", "aaa"));
}

}  // namespace
}  // namespace sealdrop
