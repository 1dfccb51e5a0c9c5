/*
 * Converts the system stat record into the neutral FileStatus: an identity from device and inode,
 * a kind, the permission bits, the size, and the modification and change times. The lookups differ
 * only in the call: stat follows a link, lstat describes the link itself, and fstat describes an
 * open descriptor. Each failure returns last_error().
 */
#include "platform/file_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errors.hpp"
#include "platform/posix/file_status.hpp"

namespace sealdrop::platform {
namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

FileTime time_of(const struct timespec& time) {
  return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

}  // namespace

FileStatus status_from(const struct stat& info) {
  // Only the low nine permission bits are kept, so mode 04755 becomes 0755 and drops set-ID and
  // sticky bits.
  return {{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
          kind_of(info.st_mode),
          static_cast<FileMode>(info.st_mode & 0777),
          static_cast<std::uint64_t>(info.st_size),
          time_of(info.st_mtim),
          time_of(info.st_ctim)};
}

Result<FileStatus> status_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  return status_from(info);
}

Result<FileStatus> link_status_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  return status_from(info);
}

Result<FileStatus> descriptor_status(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(last_error());
  return status_from(info);
}

bool may_read(const std::string& path) {
  // AT_EACCESS checks with the effective IDs rather than the real ones.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

}  // namespace sealdrop::platform
