// The files of a selection that holds folders: each folder's tree walked,
// without following a symbolic link, into the list of files a batch runs over
// and the folders its outputs mirror. What the walk does not take is listed
// with its reason, in the walk's order: names sorted by their bytes within a
// folder, a folder's contents right after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/direction.hpp"
#include "utils/codes.hpp"

namespace sealdrop {

// What became of one entry of the walk.
enum class EntryFate : std::uint8_t {
  run,                // a file for the batch
  link,               // a symbolic link: not followed
  not_regular,        // a device, FIFO or socket
  unreadable_folder,  // a subfolder that could not be opened or listed (`error`)
  bad_name,           // a name that is not valid UTF-8: never touched
};

inline constexpr std::uint32_t kNoFolder = std::numeric_limits<std::uint32_t>::max();

struct ScannedEntry {
  std::string path;              // as the system opens it
  std::uint32_t shown_from = 0;  // path.substr(shown_from): the path the user is shown
  // The entry's output subfolder, an index into ExpandedSelection::folders;
  // kNoFolder for a file given by itself (its output goes where a flat batch's would).
  std::uint32_t folder = kNoFolder;
  EntryFate fate = EntryFate::run;
  int error = 0;  // why an unreadable folder is so (errno)
};

// An output subfolder: `name` in its parent (another of them, or the output
// folder itself for kNoFolder).
struct MirroredFolder {
  std::uint32_t parent = kNoFolder;
  std::string name;
};

struct ExpandedSelection {
  std::vector<ScannedEntry> entries;
  // The output subfolders the walked folders mirror, parents before their
  // children; empty ones too.
  std::vector<MirroredFolder> folders;
  std::uint64_t left_alone = 0;  // files a decryption does not take (not ".enc")
  std::uint64_t files = 0;       // entries to run
  bool stopped = false;          // the walk was stopped: the lists are partial

  // The flat selection of a batch without folders: each path a file to run.
  static ExpandedSelection of_files(std::span<const std::string> paths);
};

// Which files of a tree a batch takes.
enum class ScanFilter {
  every_file,  // encrypting: every regular file
  containers,  // decrypting: names ending in ".enc" (any case); the others are left alone
};

inline ScanFilter scan_filter_for(Direction direction) {
  return direction == Direction::encrypt ? ScanFilter::every_file : ScanFilter::containers;
}

struct ScanHooks {
  // The files found so far, now and then during the walk (from the walking thread).
  std::function<void(std::uint64_t files)> found;
  // Read between entries; once set, the walk ends where it is.
  const std::atomic<bool>* stop = nullptr;
};

// Refuses an output folder that is one of the selected folders or inside one
// (output_inside_selection): the batch would walk into its own outputs.
// Paths that do not lead to a folder are left to the batch.
std::expected<void, Coded> check_output_outside(std::span<const std::string> inputs,
                                                std::string_view output_dir);

// Expands `inputs`: a folder becomes its tree, named from its parent ("照片",
// "照片/a/b.jpg"); anything else stays one entry as given. A folder selected
// twice or inside another selected folder, and a file inside a selected
// folder, are taken once. Selected folders sharing a name mirror into
// "照片", "照片 (1)" ...
ExpandedSelection expand_selection(std::span<const std::string> inputs, ScanFilter filter,
                                   const ScanHooks& hooks = {});

// What a folder holds, for showing it as one item: its regular files (by the
// same walk), their total size and its subfolders.
struct FolderSummary {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t folders = 0;
};
// Fails (errno) when `path` is missing or not a folder.
std::expected<FolderSummary, int> summarize_folder(const std::string& path);

// `text` with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string shown_text(std::string_view text);

}  // namespace sealdrop
