// Keeps a batch from overwriting its own files: two inputs with the same stem
// (cat.jpg, cat.png) get cat.enc and "cat (1).enc" instead of one lost file,
// and an output named like one of the batch's inputs (data.csv beside an old
// data.enc) never replaces that input, read or not.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <unordered_set>

#include "services/file_io.hpp"

namespace sealdrop {

// For sets of identities: a batch of a whole tree holds one or two per file.
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const noexcept {
    return std::hash<std::uint64_t>{}(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
  }
};

class BatchOutputs {
 public:
  // Notes which files `inputs` lead to now, before any output is written.
  explicit BatchOutputs(std::span<const std::string> inputs);

  // `path` itself, or, when it leads to a file this batch wrote or to one of
  // its inputs, the first of "stem (1).ext", "stem (2).ext", ... where
  // nothing exists yet.
  std::string claim(const std::string& path) const;
  void record(FileIdentity written);

 private:
  bool taken(const std::string& path) const;
  std::unordered_set<FileIdentity, FileIdentityHash> written_;
  std::unordered_set<FileIdentity, FileIdentityHash> inputs_;
};

// Whether anything (a file, a link, a folder) stands at `path`.
bool path_exists(const std::string& path);

// The first of "stem (1).ext", "stem (2).ext", ... for `path` where nothing exists yet.
std::string next_free_path(const std::string& path);

}  // namespace sealdrop
