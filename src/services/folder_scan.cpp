/*
 * Expands a selection of files and folders into a flat list of entries, each with a fate, plus a
 * table of output folders that mirrors the walked tree. expand_selection() stats and resolves each
 * input, skips any input that lies inside another selected folder, adds plain files directly, and
 * walks each folder with a Walker that appends entries and folder indices to the
 * ExpandedSelection. Given a FolderSummary instead of a selection, the same Walker only counts
 * folders, regular files and their bytes. A shared stop flag, polled before each entry, ends a
 * walk early. shown_text() makes names that are not valid UTF-8 printable.
 */
#include "services/folder_scan.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <utility>

#include "platform/file_status.hpp"
#include "platform/folder.hpp"
#include "services/paths.hpp"
#include "utils/stored_name.hpp"

namespace sealdrop {
namespace {

using platform::FileIdentity;
using platform::FileKind;
using platform::WalkedFolder;

// The found count goes out once per this many files; the reporter spaces the events.
constexpr std::uint64_t kFoundEvery = 64;

bool names_a_container(std::string_view name) {
  constexpr std::string_view kSuffix = ".enc";
  if (name.size() < kSuffix.size()) return false;
  const std::string_view end = name.substr(name.size() - kSuffix.size());
  // Only the name's characters are lowered, and the suffix is already lowercase, so "A.ENC"
  // matches. A name shorter than the suffix never matches.
  return std::ranges::equal(end, kSuffix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Whether `path` is `folder` or lies inside it (both resolved).
bool within(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  // The separator check keeps "/data/photos2" from counting as inside "/data/photos". The root "/"
  // contains every resolved path.
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

// A lone "/" is kept, so "///" becomes "/" and "a/b//" becomes "a/b".
std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One walk over selected folders, into a selection or into a summary.
class Walker {
 public:
  Walker(ScanFilter filter, const ScanHooks& hooks, ExpandedSelection* selection,
         FolderSummary* summary)
      : filter_(filter), hooks_(hooks), selection_(selection), summary_(summary) {}

  bool stopped() {
    if (stopped_) return true;
    // Once the flag is seen set, stopped_ latches it, so later calls skip the atomic load and a
    // stop is never undone.
    if (hooks_.stop != nullptr && hooks_.stop->load(std::memory_order_relaxed)) stopped_ = true;
    return stopped_;
  }

  // The selected folder at `path` (no separator at its end), its name shown
  // from `shown_from`, mirrored into the output subfolder `output_name`.
  void walk_selected(std::string path, std::uint32_t shown_from, const std::string& output_name) {
    auto folder = WalkedFolder::open(path);
    if (!folder) {
      row(path, shown_from, EntryFate::unreadable_folder, folder.error());
      return;
    }
    // A selected folder has no parent. Its index becomes the parent of the subfolders found under
    // it.
    const std::uint32_t index = add_folder(kNoFolder, output_name);
    walk(*folder, path, shown_from, index);
  }

 private:
  void walk(const WalkedFolder& folder, std::string& path, std::uint32_t shown_from,
            std::uint32_t index) {
    auto listed = folder.list();
    if (!listed) {
      row(path, shown_from, EntryFate::unreadable_folder, listed.error());
      return;
    }
    // ancestors_ holds the identities of the folders on the current path. Each is pushed before
    // its children are walked and popped after, so the loop check in take() sees exactly the chain
    // above an entry.
    ancestors_.push_back(folder.identity());
    const std::size_t length = path.size();
    for (const platform::ListedEntry& entry : *listed) {
      if (stopped()) break;
      // The path string is shared and grown in place. Cutting it back to the parent's length
      // before each entry turns "/a/x" back into "/a" before "/a/y" is built.
      path.resize(length);
      path.push_back('/');
      path.append(entry.name);
      take(folder, entry, path, shown_from, index);
    }
    path.resize(length);
    ancestors_.pop_back();
  }

  void take(const WalkedFolder& folder, const platform::ListedEntry& entry, std::string& path,
            std::uint32_t shown_from, std::uint32_t index) {
    // For folders, the name is checked before descending, so no child of a bad-named folder is
    // visited. For files, the container filter runs first, so a skipped non-container counts as
    // left alone even when its name is bad.
    const bool valid_name = strong::is_valid_utf8(entry.name);
    if (entry.kind == FileKind::folder) {
      if (!valid_name) return row(path, shown_from, EntryFate::bad_name);
      auto child = folder.open_child(entry.name);
      if (!child) return row(path, shown_from, EntryFate::unreadable_folder, child.error());
      // Only a mount can lead back up a tree whose links are not followed.
      if (std::ranges::find(ancestors_, child->identity()) != ancestors_.end()) {
        return row(path, shown_from, EntryFate::unreadable_folder, ELOOP);
      }
      // With a summary, nothing is recorded, so the child keeps kNoFolder.
      std::uint32_t child_index = kNoFolder;
      if (selection_ != nullptr) {
        child_index = add_folder(index, entry.name);
      } else {
        ++summary_->folders;
      }
      walk(*child, path, shown_from, child_index);
      return;
    }
    if (summary_ != nullptr) {
      if (entry.kind != FileKind::regular) return;
      ++summary_->files;
      // A file whose status cannot be read still counts as a file but adds no bytes.
      if (const auto status = folder.status_at(entry.name)) summary_->bytes += status->size;
      return;
    }
    if (filter_ == ScanFilter::containers && !names_a_container(entry.name)) {
      ++selection_->left_alone;
      return;
    }
    if (!valid_name) return row(path, shown_from, EntryFate::bad_name);
    switch (entry.kind) {
      case FileKind::regular:
        selection_->entries.push_back({path, shown_from, index, EntryFate::run, 0});
        // The hook fires at 64, 128 and so on, not at the final count.
        if (++selection_->files % kFoundEvery == 0 && hooks_.found) hooks_.found(selection_->files);
        return;
      case FileKind::link: return row(path, shown_from, EntryFate::link);
      default: return row(path, shown_from, EntryFate::not_regular);
    }
  }

  // Rows that report a fate other than run get kNoFolder because they produce no output; with a
  // summary they are dropped.
  void row(const std::string& path, std::uint32_t shown_from, EntryFate fate, int error = 0) {
    if (selection_ == nullptr) return;
    selection_->entries.push_back({path, shown_from, kNoFolder, fate, error});
  }

  std::uint32_t add_folder(std::uint32_t parent, const std::string& name) {
    if (selection_ == nullptr) return kNoFolder;
    selection_->folders.push_back({parent, name});
    // Parents are always pushed before their children, so a parent's index is lower than its
    // child's.
    return static_cast<std::uint32_t>(selection_->folders.size() - 1);
  }

  const ScanFilter filter_;
  const ScanHooks& hooks_;
  ExpandedSelection* selection_;
  FolderSummary* summary_;
  std::vector<FileIdentity> ancestors_;
  bool stopped_ = false;
};

struct Selected {
  std::string path;                     // as given
  std::optional<std::string> resolved;  // where it leads, when it does
  bool folder = false;
};

// The path a folder is walked under: as given, unless its last part names no
// folder of its own ("photos/..", "."): then where it leads.
std::string walk_path(const Selected& selected) {
  std::string path = without_trailing_separators(selected.path);
  const std::size_t slash = path.rfind('/');
  const std::string_view last =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  // "photos/.." or "." is walked under its resolved path, so the output folder gets a real name;
  // "photos/" is trimmed to "photos" and kept as given. If resolution failed, the given path is
  // used.
  if ((last.empty() || last == "." || last == "..") && selected.resolved) return *selected.resolved;
  return path;
}

std::uint32_t name_start(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // Offset where the last component starts: 2 for "a/b", 0 for "b" and for "/".
  return slash == std::string::npos || path.size() == 1 ? 0 : static_cast<std::uint32_t>(slash + 1);
}

// "照片", then "照片 (1)", "照片 (2)" ... for folders of the same name.
std::string unused_name(std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  // With "docs" and "docs (1)" already used, the loop yields "docs (2)".
  for (std::size_t n = 1; used.contains(candidate); ++n) {
    candidate = name + " (" + std::to_string(n) + ")";
  }
  used.insert(candidate);
  return candidate;
}

}  // namespace

ExpandedSelection ExpandedSelection::of_files(std::span<const std::string> paths) {
  ExpandedSelection selection;
  selection.entries.reserve(paths.size());
  for (const std::string& path : paths) {
    // Paths are taken as files with fate run, without any stat or walk.
    selection.entries.push_back({path, 0, kNoFolder, EntryFate::run, 0});
  }
  selection.files = paths.size();
  return selection;
}

std::expected<void, Coded> check_output_outside(std::span<const std::string> inputs,
                                                std::string_view output_dir) {
  if (output_dir.empty()) return {};
  const auto output = platform::resolved_path(std::string(output_dir));
  // Only a folder input can contain the output; an output inside a selected folder would be walked
  // into.
  if (!output) return {};  // a missing output folder fails each file, as in any batch
  for (const std::string& input : inputs) {
    const auto status = platform::status_of(input);
    if (!status || status->kind != FileKind::folder) continue;
    const auto folder = platform::resolved_path(input);
    if (folder && within(*output, *folder)) return std::unexpected(Code::output_inside_selection);
  }
  return {};
}

ExpandedSelection expand_selection(std::span<const std::string> inputs, ScanFilter filter,
                                   const ScanHooks& hooks) {
  std::vector<Selected> selected;
  selected.reserve(inputs.size());
  for (const std::string& input : inputs) {
    Selected item{input, std::nullopt, false};
    if (const auto status = platform::status_of(input)) {
      // An input whose status cannot be read stays a non-folder with no resolved path. It is added
      // as a plain file entry and is never taken by another folder.
      item.folder = status->kind == FileKind::folder;
      if (auto resolved = platform::resolved_path(input)) item.resolved = std::move(*resolved);
    }
    selected.push_back(std::move(item));
  }
  // A folder, or a file, inside a selected folder is walked with it.
  const auto taken_by_other = [&](std::size_t index) {
    const Selected& item = selected[index];
    if (!item.resolved) return false;
    for (std::size_t other = 0; other < selected.size(); ++other) {
      const Selected& folder = selected[other];
      if (other == index || !folder.folder || !folder.resolved) continue;
      if (!within(*item.resolved, *folder.resolved)) continue;
      // The same folder twice: the first is taken.
      if (item.folder && *item.resolved == *folder.resolved && index < other) continue;
      return true;
    }
    return false;
  };

  ExpandedSelection selection;
  Walker walker(filter, hooks, &selection, nullptr);
  std::set<std::string> used_names;
  for (std::size_t index = 0; index < selected.size() && !walker.stopped(); ++index) {
    if (taken_by_other(index)) continue;
    const Selected& item = selected[index];
    if (!item.folder) {
      selection.entries.push_back({item.path, 0, kNoFolder, EntryFate::run, 0});
      ++selection.files;
      continue;
    }
    std::string path = walk_path(item);
    const std::uint32_t shown_from = name_start(path);
    // Names stay unique across top-level folders, so two selected "photos" folders become "photos"
    // and "photos (1)".
    const std::string output_name = unused_name(used_names, path_file_name(path));
    walker.walk_selected(std::move(path), shown_from, output_name);
  }
  // Tells the caller the list may be partial.
  selection.stopped = walker.stopped();
  return selection;
}

std::expected<FolderSummary, int> summarize_folder(const std::string& path) {
  auto folder = WalkedFolder::open(path);
  // This first open reports failure to the caller, because walk_selected() records nothing when
  // walking into a summary.
  if (!folder) return std::unexpected(folder.error());
  FolderSummary summary;
  const ScanHooks hooks;
  Walker walker(ScanFilter::every_file, hooks, nullptr, &summary);
  walker.walk_selected(without_trailing_separators(path), 0, {});
  return summary;
}

std::string shown_text(std::string_view text) {
  if (strong::is_valid_utf8(text)) return std::string(text);
  std::string shown;
  shown.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Sequence length from the lead byte: 1 for ASCII, 2, 3 or 4 for the multi-byte lead patterns,
    // and 0 for a continuation byte or any other byte.
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    // Each byte of an invalid or truncated sequence becomes U+FFFD, and the scan moves one byte
    // on: "a\xC3" shows as "a" followed by the replacement character.
    if (length > 0 && at + length <= text.size() &&
        strong::is_valid_utf8(text.substr(at, length))) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      shown.append("\xEF\xBF\xBD");
      ++at;
    }
  }
  return shown;
}

}  // namespace sealdrop
