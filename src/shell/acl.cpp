/*
 * Decides from a permission list whether a window may call a service operation, and returns that
 * service's scope patterns. URLs are then matched against those patterns by glob.
 */
#include "shell/acl.hpp"

#include <algorithm>

namespace sealdrop::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // A star records where it stood and the text position it began at; on a later mismatch the
    // star takes one more character and matching resumes after it, so "a*c" against "abbc" retries
    // from each b until the c lines up.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool scope_allows(std::span<const std::string> scope, std::string_view url) {
  std::string normalised(url);
  // Only the part before the first colon, the scheme, is lowercased; a value with no colon is
  // compared as given.
  const std::size_t colon = normalised.find(':');
  if (colon != std::string::npos)
    std::transform(normalised.begin(), normalised.begin() + static_cast<std::ptrdiff_t>(colon),
                   normalised.begin(), [](char c) {
                     return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                   });
  return std::ranges::any_of(
      scope, [&](const std::string& pattern) { return glob_match(pattern, normalised); });
}

std::expected<std::span<const std::string>, std::string> PermissionList::check(
    std::string_view window_label, std::string_view operation, bool local_origin) const {
  const bool allowed = std::ranges::any_of(entries, [&](const Permission& entry) {
    return entry.operation == operation && (local_origin || !entry.local_only) &&
           std::ranges::any_of(entry.windows, [&](const std::string& pattern) {
             return glob_match(pattern, window_label);
           });
  });
  if (!allowed) return std::unexpected("Command " + std::string(operation) + " not allowed by ACL");

  // "plugin:<service>|<operation>"
  const std::string_view rest = operation.substr(operation.find(':') + 1);
  // The service is what lies between the first colon and the first bar: "plugin:opener|open" gives
  // "opener". A service with no scopes gets an empty span, which no value matches.
  const auto scope = scopes.find(rest.substr(0, rest.find('|')));
  if (scope == scopes.end()) return std::span<const std::string>{};
  return std::span<const std::string>(scope->second);
}

}  // namespace sealdrop::shell
