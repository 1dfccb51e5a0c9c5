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

// A name no other staged file is likely to have; O_EXCL settles the rest.
std::string temporary_name() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".sealdrop-%016llx.tmp",
                static_cast<unsigned long long>(generator()));
  return name;
}

}  // namespace

IoResult<InputFile> InputFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  const bool regular = S_ISREG(info.st_mode);
  if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return InputFile(fd, regular, regular ? static_cast<std::uint64_t>(info.st_size) : 0);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), regular_(other.regular_), size_(other.size_) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
  return fill(buffer, std::nullopt);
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

IoResult<StagedOutput> StagedOutput::create(const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += temporary_name();
    // Mode 0666 so that the umask decides, as for any newly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    struct stat info {};
    ::fstat(fd, &info);
    return StagedOutput(fd, std::move(path), identity_of(info));
  }
  return std::unexpected(EEXIST);
}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::exchange(other.path_, {})),
      identity_(other.identity_),
      written_(other.written_),
      started_(other.started_),
      settled_(other.settled_) {}

StagedOutput::~StagedOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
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
  start_writeback();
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

IoResult<void> StagedOutput::commit(const std::string& final_path) {
  // A file replaced in place keeps its permissions, as it would when overwritten.
  struct stat existing {};
  if (::stat(final_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd_, existing.st_mode & 0777);
  }
  if (::fsync(fd_) != 0) return std::unexpected(last_error());
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return std::unexpected(last_error());
  if (::rename(path_.c_str(), final_path.c_str()) != 0) return std::unexpected(last_error());
  path_.clear();
  return {};
}

}  // namespace sealdrop
