/*
 * Builds the shell's permission list from a static table that pairs each service name with its
 * allowed operations. Every pair becomes one entry, "plugin:<service>|<operation>", limited to the
 * window main and marked local_only. The opener's address scope is added last. An operation not
 * named in the table gets no entry here.
 */
#include "lib/permissions.hpp"

#include <span>
#include <string>
#include <string_view>

namespace sealdrop {
namespace {

// Per service: the default sets of the shell's core services (read-only queries only for
// windows and webviews), the window controls, all dialogs, the opener's two operations,
// the files launches opened and the page's language (the user's locale, the window title).
constexpr std::string_view kWindow[] = {"available_monitors",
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
                                        "unmaximize"};
// The table also carries the nsapp-suffixed menu operations, and make_permission_list adds them on
// every system because nothing here filters by platform.
constexpr std::string_view kMenu[] = {"append",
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
                                      "text"};
constexpr std::string_view kTray[] = {"get_by_id",
                                      "new",
                                      "remove_by_id",
                                      "set_icon",
                                      "set_icon_as_template",
                                      "set_menu",
                                      "set_show_menu_on_left_click",
                                      "set_temp_dir_path",
                                      "set_title",
                                      "set_tooltip",
                                      "set_visible"};
constexpr std::string_view kPath[] = {"basename", "dirname",   "extname", "is_absolute",
                                      "join",     "normalize", "resolve", "resolve_directory"};
// Besides the shell's own app queries, the last three hand the page the files the program was
// launched with, plus the locale, and let it set the language.
constexpr std::string_view kApp[] = {"bundle_type",       "identifier",        "name",
                                     "register_listener", "remove_listener",   "version",
                                     "shell_version",     "take_opened_files", "locale",
                                     "set_language"};
constexpr std::string_view kDialog[] = {"ask", "confirm", "message", "open", "save"};
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kWebview[] = {"get_all_webviews", "internal_toggle_devtools",
                                         "webview_position", "webview_size"};
constexpr std::string_view kOpener[] = {"open_url", "reveal_item_in_dir"};
// This service has one operation. Its name repeats window's close, but the two stay distinct
// entries because each is prefixed by its own service.
constexpr std::string_view kResources[] = {"close"};

// Pairs a service name with a span over one of the arrays above. Those arrays have static storage,
// so the spans in kAllowed never dangle.
struct ServiceOperations {
  std::string_view service;
  std::span<const std::string_view> operations;
};

// There are eleven services in all. A service left out of this table gets no entry at all from
// make_permission_list.
constexpr ServiceOperations kAllowed[] = {
    {"window", kWindow},   {"menu", kMenu},     {"tray", kTray},           {"path", kPath},
    {"app", kApp},         {"dialog", kDialog}, {"image", kImage},         {"event", kEvent},
    {"webview", kWebview}, {"opener", kOpener}, {"resources", kResources},
};

}  // namespace

// Builds a fresh list on every call; nothing is cached, so each caller owns its copy.
shell::PermissionList make_permission_list() {
  shell::PermissionList list;
  // For example, service "menu" with operation "new" yields "plugin:menu|new". The same operation
  // under tray or image gives a different string, so repeated names never collide. The loops yield
  // 104 entries, one per array element.
  for (const auto& [service, operations] : kAllowed)
    for (const std::string_view operation : operations)
      list.entries.push_back(shell::Permission{
          .operation = "plugin:" + std::string(service) + "|" + std::string(operation),
          .windows = {"main"},
          .local_only = true,
      });
  // Only these four address patterns are scoped for the opener. An address of any other scheme,
  // file: among them, matches none of them.
  list.scopes["opener"] = {"mailto:*", "tel:*", "http://*", "https://*"};
  return list;
}

}  // namespace sealdrop
