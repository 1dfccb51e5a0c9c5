#include "services/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

namespace sealdrop {
namespace {

int last_error() {
  return errno != 0 ? errno : EIO;
}

FileIdentity identity_of(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A name no other staged file is likely to have; O_EXCL and link's EEXIST settle the rest.
std::string temporary_name() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".sealdrop-%016llx.tmp",
                static_cast<unsigned long long>(generator()));
  return name;
}

// The unnamed file's name in /proc, which linkat() follows to give it a name
// without the privilege AT_EMPTY_PATH asks for.
std::string proc_fd_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool proc_fds_available() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

// The errors of a file system or kernel that has no unnamed files.
bool unnamed_files_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

IoResult<InputFile> InputFile::open(const std::string& path) {
  // O_NONBLOCK: a pipe without a writer or a device must not hold the worker.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::unexpected(EISDIR);
  }
  if (S_ISREG(info.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return InputFile(fd, info);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), opened_(other.opened_), consumed_(other.consumed_) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
  auto filled = fill(buffer, std::nullopt);
  if (filled) consumed_ += *filled;
  return filled;
}

IoResult<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return fill(buffer, offset);
}

// Reads until `buffer` is full or the file ends, at the file position or at `offset`.
IoResult<std::size_t> InputFile::fill(std::span<std::uint8_t> buffer,
                                      std::optional<std::uint64_t> offset) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    std::uint8_t* to = buffer.data() + filled;
    const std::size_t wanted = buffer.size() - filled;
    const ssize_t n = offset ? ::pread(fd_, to, wanted, static_cast<off_t>(*offset + filled))
                             : ::read(fd_, to, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

IoResult<bool> InputFile::changed_since_open() const {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return std::unexpected(last_error());
  return consumed_ != size() || now.st_size != opened_.st_size ||
         !same_time(now.st_ctim, opened_.st_ctim) || !same_time(now.st_mtim, opened_.st_mtim);
}

IoResult<StagedOutput> StagedOutput::create(OutputFolder folder) {
  // Mode 0600 from the first byte on; the final mode is set at the commit.
  if (proc_fds_available()) {
    const int fd = ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct stat info {};
      ::fstat(fd, &info);
      return StagedOutput(std::move(folder), fd, {}, identity_of(info));
    }
    if (!unnamed_files_unsupported(errno)) return std::unexpected(last_error());
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name();
    const int fd = ::openat(folder.fd(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    struct stat info {};
    ::fstat(fd, &info);
    return StagedOutput(std::move(folder), fd, std::move(name), identity_of(info));
  }
  return std::unexpected(EEXIST);
}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : folder_(std::move(other.folder_)),
      fd_(std::exchange(other.fd_, -1)),
      temporary_name_(std::exchange(other.temporary_name_, {})),
      identity_(other.identity_),
      written_(other.written_),
      started_(other.started_),
      settled_(other.settled_),
      synced_(other.synced_) {}

StagedOutput::~StagedOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_name_.empty()) ::unlinkat(folder_.fd(), temporary_name_.c_str(), 0);
}

IoResult<void> StagedOutput::write(ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += bytes.size();
  synced_ = false;
  start_writeback();
  return {};
}

IoResult<void> StagedOutput::settle() {
  if (::fsync(fd_) != 0) return std::unexpected(last_error());
  synced_ = true;
  return {};
}

// Hands finished data to the disk while the job goes on, so that the final
// fsync has little left to wait for and dirty pages stay few.
void StagedOutput::start_writeback() {
#ifdef __linux__
  constexpr std::uint64_t kWindow = std::uint64_t{8} << 20;
  if (written_ - started_ < kWindow) return;
  ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                    SYNC_FILE_RANGE_WRITE);
  // Wait for the window before this one: bounded dirty data without stalling on the newest.
  if (started_ > settled_) {
    ::sync_file_range(
        fd_, static_cast<off_t>(settled_), static_cast<off_t>(started_ - settled_),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    settled_ = started_;
  }
  started_ = written_;
#endif
}

// Gives the unnamed file the name `name`. A free name is taken at once. A
// name in use (an earlier file, a link) is replaced atomically through a
// temporary name of our own: a kill between the two steps leaves that
// complete, owner-only file behind, nothing else.
IoResult<void> StagedOutput::link_unnamed(const std::string& name, bool may_replace) {
  const std::string source = proc_fd_path(fd_);
  if (::linkat(AT_FDCWD, source.c_str(), folder_.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return {};
  }
  if (errno != EEXIST || !may_replace) return std::unexpected(last_error());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporary_name();
    if (::linkat(AT_FDCWD, source.c_str(), folder_.fd(), temporary.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    if (::renameat(folder_.fd(), temporary.c_str(), folder_.fd(), name.c_str()) != 0) {
      const int error = last_error();
      ::unlinkat(folder_.fd(), temporary.c_str(), 0);
      return std::unexpected(error);
    }
    return {};
  }
  return std::unexpected(EEXIST);
}

// The temporary file under `name` where nothing stands there yet. File
// systems without an exclusive rename get a second link instead, then lose
// the temporary one.
IoResult<void> StagedOutput::rename_new(const std::string& name) {
  if (::renameat2(folder_.fd(), temporary_name_.c_str(), folder_.fd(), name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_error());
  if (::linkat(folder_.fd(), temporary_name_.c_str(), folder_.fd(), name.c_str(), 0) != 0) {
    return std::unexpected(last_error());
  }
  ::unlinkat(folder_.fd(), temporary_name_.c_str(), 0);
  return {};
}

IoResult<void> StagedOutput::put_in_place(const std::string& name, bool may_replace) {
  if (temporary_name_.empty()) return link_unnamed(name, may_replace);
  if (!may_replace) {
    if (auto renamed = rename_new(name); !renamed) return renamed;
  } else if (::renameat(folder_.fd(), temporary_name_.c_str(), folder_.fd(), name.c_str()) != 0) {
    return std::unexpected(last_error());
  }
  temporary_name_.clear();
  return {};
}

IoResult<void> StagedOutput::commit(const std::string& name, mode_t mode) {
  return commit_as(name, mode, true);
}

IoResult<void> StagedOutput::commit_new(const std::string& name, mode_t mode) {
  return commit_as(name, mode, false);
}

IoResult<void> StagedOutput::commit_as(const std::string& name, mode_t mode, bool may_replace) {
  if (!synced_) {
    if (auto settled = settle(); !settled) return settled;
  }
  if (auto placed = put_in_place(name, may_replace); !placed) return placed;
  // Owner-only up to here, so that whatever a kill leaves behind stays private.
  ::fchmod(fd_, mode);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return std::unexpected(last_error());
  return {};
}

}  // namespace sealdrop
