#include "platform/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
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

FileKind listed_kind(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::regular;
    case DT_DIR: return FileKind::folder;
    case DT_LNK: return FileKind::link;
    default: return FileKind::other;
  }
}

Result<FileIdentity> folder_identity(int fd) {
  const auto status = descriptor_status(fd);
  if (!status) return std::unexpected(status.error());
  if (status->kind != FileKind::folder) return std::unexpected(ENOTDIR);
  return status->identity;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Result<WalkedFolder> WalkedFolder::open(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  const auto identity = folder_identity(fd.get());
  if (!identity) return std::unexpected(identity.error());
  return WalkedFolder(std::move(fd), *identity);
}

Result<WalkedFolder> WalkedFolder::open_child(const std::string& name) const {
  UniqueFd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  const auto identity = folder_identity(fd.get());
  if (!identity) return std::unexpected(identity.error());
  return WalkedFolder(std::move(fd), *identity);
}

Result<std::vector<ListedEntry>> WalkedFolder::list() const {
  // The listing reads through a descriptor of its own: this one keeps its place.
  UniqueFd own(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!own.valid()) return std::unexpected(last_error());
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(own.get()));
  if (!dir) return std::unexpected(last_error());
  own.release();  // the stream closes it
  std::vector<ListedEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(errno);
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    ListedEntry listed{std::string(name), listed_kind(entry->d_type)};
    if (entry->d_type == DT_UNKNOWN) {
      // Some file systems do not say in the listing. A name gone meanwhile is no entry.
      const auto status = status_at(listed.name);
      if (!status && status.error() == ENOENT) continue;
      listed.kind = status ? status->kind : FileKind::other;
    }
    entries.push_back(std::move(listed));
  }
  std::ranges::sort(entries, {}, &ListedEntry::name);
  return entries;
}

Result<FileStatus> WalkedFolder::status_at(const std::string& name) const {
  struct stat info {};
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(last_error());
  }
  return status_from(info);
}

Result<std::string> resolved_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::unexpected(last_error());
  return std::string(resolved.get());
}

Result<void> make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int error = last_error();
  if (error == EEXIST) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  }
  return std::unexpected(error);
}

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
