// What the file system says about a file: which file it is, its kind, size,
// permission bits and times.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.hpp"

namespace sealdrop::platform {

// Permission bits (0777 and the like).
using FileMode = std::uint32_t;

// Which file a path leads to, whatever the spelling of the path.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { regular, folder, link, other };

struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const FileTime&) const = default;
};

struct FileStatus {
  FileIdentity identity;
  FileKind kind = FileKind::other;
  FileMode permissions = 0;
  std::uint64_t size = 0;
  FileTime modified;  // the data
  FileTime changed;   // the data or the metadata
};

// The file `path` leads to, through symbolic links.
Result<FileStatus> status_of(const std::string& path);
// What stands at `path` itself: the link, for a symbolic link.
Result<FileStatus> link_status_of(const std::string& path);
// The file an open descriptor refers to.
Result<FileStatus> descriptor_status(int fd);

// Whether the process may read the file at `path`, as opening it would decide
// (by mode, ACL, read-only mount...), with its effective ids.
bool may_read(const std::string& path);

}  // namespace sealdrop::platform
