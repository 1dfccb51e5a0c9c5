// Which service operations a window may call, and the address scopes of services.
#pragma once

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sealdrop::shell {

struct Permission {
  std::string operation;             // "plugin:<service>|<operation>"
  std::vector<std::string> windows;  // label patterns ("*" matches any run of characters)
  bool local_only = true;            // only for the page served from the embedded assets
};

struct PermissionList {
  std::vector<Permission> entries;
  // Per service, the values its operations may act on (the opener's addresses).
  std::map<std::string, std::vector<std::string>, std::less<>> scopes;

  // The allowed values of the operation's service when `window_label` may call it from a
  // page of that origin; otherwise the rejection text.
  std::expected<std::span<const std::string>, std::string> check(std::string_view window_label,
                                                                 std::string_view operation,
                                                                 bool local_origin) const;
};

// Glob match where "*" stands for any run of characters (none included).
bool glob_match(std::string_view pattern, std::string_view text);

// Whether a value matches one of the scope's patterns. A URL's scheme is compared
// case-insensitively, as URLs define it.
bool scope_allows(std::span<const std::string> scope, std::string_view url);

}  // namespace sealdrop::shell
