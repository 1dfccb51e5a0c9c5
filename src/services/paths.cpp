/*
 * Reads input paths by the Windows rules: either slash separates, and a drive or share prefix is
 * skipped. file_name_of is the one scanner behind path_file_name and path_file_stem. The other
 * helpers look only for kPathSeparator, so they expect paths in the platform's own form.
 */
#include "services/paths.hpp"

#include <optional>

namespace sealdrop {
namespace {

constexpr std::string_view kUnknownFileName = "未知文件";
constexpr std::string_view kUnknownStem = "unknown";

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of a leading drive ("D:") or share ("\\server\share") prefix.
std::size_t prefix_length(std::string_view path) {
  // Share form: after the two leading separators, the server name and its separator are skipped,
  // then the share name up to the next separator. For example, \\srv\docs\a.txt gives 10, leaving
  // \a.txt to scan.
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    std::size_t pos = 2;
    for (int part = 0; part < 2 && pos < path.size(); ++part) {
      while (pos < path.size() && !is_separator(path[pos])) ++pos;
      if (part == 0 && pos < path.size()) ++pos;
    }
    return pos;
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return 2;
  return 0;
}

std::optional<std::string_view> file_name_of(std::string_view path) {
  path.remove_prefix(prefix_length(path));
  std::optional<std::string_view> last;
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(0, end);
    // Empty components from doubled or trailing separators and "." are skipped, so "a/b/./" names
    // b.
    if (!component.empty() && component != ".") last = component;
    path.remove_prefix(end < path.size() ? end + 1 : end);
  }
  // Only a final ".." fails; "a/../b" still names b, since nothing is resolved.
  if (last == "..") return std::nullopt;
  return last;
}

// The stem rule: a name whose only dot leads it has no extension.
std::string_view stem_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 keeps the whole name, so ".profile" stays whole while "a." gives "a".
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string path_file_name(std::string_view path) {
  return std::string(file_name_of(path).value_or(kUnknownFileName));
}

std::string path_file_stem(std::string_view path) {
  const auto name = file_name_of(path);
  return std::string(name ? stem_of(*name) : kUnknownStem);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).push_back(kPathSeparator);
  path.append(name);
  return path;
}

std::string sibling_path(std::string_view path, std::string_view name) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
  const std::size_t last = path.rfind(kPathSeparator);
  // The folder part keeps its separator: "/x" gives "/" followed by name.
  std::string sibling(last == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, last + 1));
  sibling.append(name);
  return sibling;
}

std::string with_type_extension(std::string_view requested, std::string_view type) {
  const std::size_t last_separator = requested.find_last_of("\\/");
  const std::size_t name_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
  const std::size_t dot = requested.rfind('.');
  // A dot before the last separator belongs to a folder, so "a.b/c" with type jpg becomes
  // "a.b/c.jpg".
  const bool name_has_dot = dot != std::string_view::npos && dot >= name_start;
  std::string path(name_has_dot ? requested.substr(0, dot) : requested);
  path.push_back('.');
  path.append(type);
  return path;
}

std::string parent_folder(std::string_view path) {
  const std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string_view::npos) return ".";
  if (last == 0) return std::string(1, kPathSeparator);
  return std::string(path.substr(0, last));
}

std::string path_leaf(std::string_view path) {
  const std::size_t last = path.rfind(kPathSeparator);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string numbered_path(std::string_view path, std::size_t n) {
  const std::size_t last = path.rfind(kPathSeparator);
  const std::size_t name_start = last == std::string_view::npos ? 0 : last + 1;
  // The stem rule puts the number before the last extension: "out/cat.jpg" with 2 gives "out/cat
  // (2).jpg", and ".profile" gives ".profile (2)".
  const std::size_t stem_end = name_start + stem_of(path.substr(name_start)).size();
  std::string numbered(path.substr(0, stem_end));
  numbered.append(" (").append(std::to_string(n)).append(")");
  numbered.append(path.substr(stem_end));
  return numbered;
}

}  // namespace sealdrop
