#include "platform/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/posix/errors.hpp"
#include "platform/posix/file_status.hpp"

namespace sealdrop::platform {
namespace {

// The umask as the kernel reports it; nullopt where /proc is not mounted.
std::optional<mode_t> umask_from_proc() {
  const UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  char buffer[4096];
  std::size_t filled = 0;
  for (ssize_t n; filled < sizeof buffer - 1 &&
                  (n = ::read(fd.get(), buffer + filled, sizeof buffer - 1 - filled)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    filled += static_cast<std::size_t>(n);
  }
  const std::string_view status(buffer, filled);
  constexpr std::string_view kField = "\nUmask:";
  const std::size_t at = status.find(kField);
  if (at == std::string_view::npos) return std::nullopt;
  std::string value(status.substr(at + kField.size(), 16));
  char* end = nullptr;
  const unsigned long mask = std::strtoul(value.c_str(), &end, 8);
  if (end == value.c_str()) return std::nullopt;
  return static_cast<mode_t>(mask & 0777);
}

}  // namespace

FileMode plain_create_mode() {
  if (const auto mask = umask_from_proc()) return 0666 & ~*mask;
  // umask() can only be read by setting it. Other threads creating files in
  // between get the most private mask, never a wider one than they asked for.
  static std::mutex swapping;
  std::lock_guard lock(swapping);
  const mode_t mask = ::umask(0077);
  ::umask(mask);
  return 0666 & ~mask;
}

Result<Folder> Folder::open(const std::string& path) {
  bool path_only = false;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() && errno == EACCES) {
    // Write and search rights are enough to create files in a folder.
    fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    path_only = true;
  }
  if (!fd.valid()) return std::unexpected(last_error());
  const auto status = descriptor_status(fd.get());
  if (!status) return std::unexpected(status.error());
  return Folder(std::move(fd), path_only, status->identity);
}

Result<std::optional<EarlierFile>> Folder::earlier_file(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(last_error());
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  const FileStatus status = status_from(info);
  EarlierFile earlier{status.identity, status.permissions, 0};
  // As a plain `> file` would be refused: by mode, ACL or a read-only mount.
  if (::faccessat(fd_.get(), name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    earlier.write_error = last_error();
  }
  return earlier;
}

Result<void> Folder::flush() const {
  if (path_only_) {
    // A descriptor that cannot list the folder cannot flush it either; this
    // rare case pays for flushing every file system.
    ::sync();
    return {};
  }
  if (::fsync(fd_.get()) != 0) return std::unexpected(last_error());
  return {};
}

std::optional<std::size_t> Folder::longest_name() const {
  const long limit = ::fpathconf(fd_.get(), _PC_NAME_MAX);
  if (limit <= 0) return std::nullopt;
  return static_cast<std::size_t>(limit);
}

}  // namespace sealdrop::platform
