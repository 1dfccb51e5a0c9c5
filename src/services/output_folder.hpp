// The folder outputs are written into, held open by a descriptor, and what
// stands at an output's name before it is written.
#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>

#include "services/io_result.hpp"

namespace sealdrop {

// Which file a path leads to, whatever the spelling of the path.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A regular file at an output's name. A symbolic link there is no earlier
// file: the output replaces the link and never writes through it.
struct EarlierFile {
  FileIdentity identity;
  mode_t mode = 0;      // permission bits
  int write_error = 0;  // why the caller may not write to it (errno); 0 when it may
};

// Names are looked up relative to the folder's descriptor, so a long folder
// path costs nothing per file, and a folder renamed meanwhile cannot split
// one output between two places.
class OutputFolder {
 public:
  static IoResult<OutputFolder> open(const std::string& path);

  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  ~OutputFolder();

  int fd() const { return fd_; }
  FileIdentity identity() const { return identity_; }

  IoResult<std::optional<EarlierFile>> earlier_file(const std::string& name) const;
  // Puts the folder's entries on disk, so that renamed files survive a power loss.
  IoResult<void> flush() const;

 private:
  OutputFolder(int fd, bool path_only, FileIdentity identity)
      : fd_(fd), path_only_(path_only), identity_(identity) {}

  int fd_ = -1;
  bool path_only_ = false;  // a folder the caller may write in but not list
  FileIdentity identity_;
};

// The permission bits a plain create gives a new file: 0666 less the umask.
mode_t plain_create_mode();

}  // namespace sealdrop
