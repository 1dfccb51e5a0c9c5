#include "platform/staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/posix/errors.hpp"

namespace sealdrop::platform {
namespace {

// A name no other staged file is likely to have; O_EXCL and link's EEXIST settle the rest.
std::string fresh_temporary_name() {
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

FileIdentity identity_of(int fd) {
  struct stat info {};
  ::fstat(fd, &info);
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

struct StagedFile::State {
  State(Folder folder_in, UniqueFd fd_in, std::string temporary_name_in)
      : folder(std::move(folder_in)),
        fd(std::move(fd_in)),
        temporary_name(std::move(temporary_name_in)),
        identity(identity_of(fd.get())) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    fd.reset();
    if (!temporary_name.empty()) ::unlinkat(folder.fd_.get(), temporary_name.c_str(), 0);
  }

  void start_writeback();
  Result<void> put_in_place(const std::string& name, bool may_replace);
  Result<void> link_unnamed(const std::string& name, bool may_replace);
  Result<void> rename_new(const std::string& name);
  int folder_fd() const { return folder.fd_.get(); }

  Folder folder;
  UniqueFd fd;
  std::string temporary_name;  // empty for an unnamed file, and once committed
  FileIdentity identity;
  std::uint64_t written = 0;
  std::uint64_t started = 0;  // bytes handed to writeback so far
  std::uint64_t settled = 0;  // bytes known to be on their way to the disk
  bool synced = false;        // flushed since the last write
};

Result<StagedFile> StagedFile::create(Folder folder) {
  // Mode 0600 from the first byte on; the final mode is set at the commit.
  if (proc_fds_available()) {
    UniqueFd fd(::openat(folder.fd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.valid()) {
      return StagedFile(std::make_unique<State>(std::move(folder), std::move(fd), std::string()));
    }
    if (!unnamed_files_unsupported(errno)) return std::unexpected(last_error());
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = fresh_temporary_name();
    UniqueFd fd(::openat(folder.fd_.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    return StagedFile(std::make_unique<State>(std::move(folder), std::move(fd), std::move(name)));
  }
  return std::unexpected(EEXIST);
}

StagedFile::StagedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&&) noexcept = default;
StagedFile::~StagedFile() = default;

const Folder& StagedFile::folder() const {
  return state_->folder;
}

Folder StagedFile::take_folder() && {
  return std::move(state_->folder);
}

FileIdentity StagedFile::identity() const {
  return state_->identity;
}

Result<void> StagedFile::write(std::span<const std::uint8_t> bytes) {
  State& s = *state_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(s.fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    done += static_cast<std::size_t>(n);
  }
  s.written += bytes.size();
  s.synced = false;
  s.start_writeback();
  return {};
}

Result<void> StagedFile::sync() {
  if (::fsync(state_->fd.get()) != 0) return std::unexpected(last_error());
  state_->synced = true;
  return {};
}

// Hands finished data to the disk while the job goes on, so that the final
// fsync has little left to wait for and dirty pages stay few. Each chunk goes
// to the disk as soon as it is written: a file's first bytes do not wait for a
// whole window, which would leave the disk idle at the start of every file of
// a batch. The wait keeps no more than a window on its way at once.
void StagedFile::State::start_writeback() {
#ifdef __linux__
  // Below the pump's chunk of 1 MiB, so that every chunk is handed on.
  constexpr std::uint64_t kStep = std::uint64_t{1} << 19;
  constexpr std::uint64_t kWindow = std::uint64_t{8} << 20;
  if (written - started < kStep) return;
  ::sync_file_range(fd.get(), static_cast<off_t>(started), static_cast<off_t>(written - started),
                    SYNC_FILE_RANGE_WRITE);
  started = written;
  // Wait for what lies more than a window behind: bounded dirty data without
  // stalling on the newest.
  if (started - settled > kWindow) {
    const std::uint64_t upto = started - kWindow;
    ::sync_file_range(
        fd.get(), static_cast<off_t>(settled), static_cast<off_t>(upto - settled),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    settled = upto;
  }
#endif
}

// Gives the unnamed file the name `name`. A free name is taken at once. A
// name in use (an earlier file, a link) is replaced atomically through a
// temporary name of our own: a kill between the two steps leaves that
// complete, owner-only file behind, nothing else.
Result<void> StagedFile::State::link_unnamed(const std::string& name, bool may_replace) {
  const std::string source = proc_fd_path(fd.get());
  if (::linkat(AT_FDCWD, source.c_str(), folder_fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return {};
  }
  if (errno != EEXIST || !may_replace) return std::unexpected(last_error());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = fresh_temporary_name();
    if (::linkat(AT_FDCWD, source.c_str(), folder_fd(), temporary.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    if (::renameat(folder_fd(), temporary.c_str(), folder_fd(), name.c_str()) != 0) {
      const int error = last_error();
      ::unlinkat(folder_fd(), temporary.c_str(), 0);
      return std::unexpected(error);
    }
    return {};
  }
  return std::unexpected(EEXIST);
}

// The temporary file under `name` where nothing stands there yet. File
// systems without an exclusive rename get a second link instead, then lose
// the temporary one.
Result<void> StagedFile::State::rename_new(const std::string& name) {
  if (::renameat2(folder_fd(), temporary_name.c_str(), folder_fd(), name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_error());
  if (::linkat(folder_fd(), temporary_name.c_str(), folder_fd(), name.c_str(), 0) != 0) {
    return std::unexpected(last_error());
  }
  ::unlinkat(folder_fd(), temporary_name.c_str(), 0);
  return {};
}

Result<void> StagedFile::State::put_in_place(const std::string& name, bool may_replace) {
  if (temporary_name.empty()) return link_unnamed(name, may_replace);
  if (!may_replace) {
    if (auto renamed = rename_new(name); !renamed) return renamed;
  } else if (::renameat(folder_fd(), temporary_name.c_str(), folder_fd(), name.c_str()) != 0) {
    return std::unexpected(last_error());
  }
  temporary_name.clear();
  return {};
}

Result<void> StagedFile::commit(const std::string& name, FileMode mode, bool may_replace) {
  State& s = *state_;
  if (!s.synced) {
    if (auto synced = sync(); !synced) return synced;
  }
  if (auto placed = s.put_in_place(name, may_replace); !placed) return placed;
  // Owner-only up to here, so that whatever a kill leaves behind stays private.
  ::fchmod(s.fd.get(), static_cast<mode_t>(mode));
  return s.fd.close();
}

}  // namespace sealdrop::platform
