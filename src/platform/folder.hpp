// A folder held open, with names looked up relative to it: a long folder path
// costs nothing per file, and a folder renamed meanwhile cannot split one
// output between two places.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_status.hpp"
#include "platform/unique_fd.hpp"

namespace sealdrop::platform {

// A regular file at an output's name. A symbolic link there is no earlier
// file: the output replaces the link and never writes through it.
struct EarlierFile {
  FileIdentity identity;
  FileMode mode = 0;    // permission bits
  int write_error = 0;  // why the caller may not write to it (errno); 0 when it may
};

class Folder {
 public:
  static Result<Folder> open(const std::string& path);

  FileIdentity identity() const { return identity_; }

  // The regular file at `name`, if one stands there.
  Result<std::optional<EarlierFile>> earlier_file(const std::string& name) const;
  // Puts the folder's entries on disk, so that renamed files survive a power loss.
  Result<void> flush() const;
  // The longest name, in bytes, the folder's file system takes; none when it does not say.
  std::optional<std::size_t> longest_name() const;

 private:
  friend class StagedFile;
  Folder(UniqueFd fd, bool path_only, FileIdentity identity)
      : fd_(std::move(fd)), path_only_(path_only), identity_(identity) {}

  UniqueFd fd_;
  bool path_only_ = false;  // a folder the caller may write in but not list
  FileIdentity identity_;
};

// The permission bits a plain create gives a new file: 0666 less the umask.
FileMode plain_create_mode();

// One name in a folder, with what stands there as the listing tells it
// (links not followed).
struct ListedEntry {
  std::string name;
  FileKind kind = FileKind::other;
};

// A folder opened for walking its tree: listed by its descriptor, its
// subfolders opened relative to it and never through a symbolic link, so
// that a tree renamed or relinked meanwhile cannot lead the walk elsewhere.
class WalkedFolder {
 public:
  // The folder at `path`, through links in it (the one the user chose).
  static Result<WalkedFolder> open(const std::string& path);
  // The subfolder `name`; a link there fails (ELOOP / ENOTDIR).
  Result<WalkedFolder> open_child(const std::string& name) const;

  FileIdentity identity() const { return identity_; }
  // Every entry but "." and "..", sorted by the bytes of their names.
  Result<std::vector<ListedEntry>> list() const;
  // What stands at `name` itself, a link not followed.
  Result<FileStatus> status_at(const std::string& name) const;

 private:
  WalkedFolder(UniqueFd fd, FileIdentity identity) : fd_(std::move(fd)), identity_(identity) {}

  UniqueFd fd_;
  FileIdentity identity_;
};

// `path` with every link, "." and ".." resolved, as an absolute path.
Result<std::string> resolved_path(const std::string& path);

// Makes the folder `path` (0777 less the umask). One already there is no failure;
// anything else at that name is (EEXIST).
Result<void> make_folder(const std::string& path);

}  // namespace sealdrop::platform
