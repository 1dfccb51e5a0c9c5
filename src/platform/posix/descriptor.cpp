/*
 * Thin wrappers over POSIX descriptor calls that turn each failure into a Result holding the
 * number from last_error(). Descriptors opened here come back in a UniqueFd, so the caller owns
 * them, and they are marked close-on-exec. The read helpers make one system call each, while
 * write_all loops until every byte is out.
 */
#include "platform/descriptor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/errors.hpp"

namespace sealdrop::platform {

Result<UniqueFd> open_for_reading(const std::string& path, bool nonblocking) {
  // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal; O_NONBLOCK is
  // added only on request.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (nonblocking ? O_NONBLOCK : 0);
  UniqueFd fd(::open(path.c_str(), flags));
  if (!fd.valid()) return std::unexpected(last_error());
  return fd;
}

Result<UniqueFd> duplicate(int fd) {
  // F_DUPFD_CLOEXEC with a floor of 0 takes the lowest free number and sets close-on-exec in the
  // same step.
  UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return std::unexpected(last_error());
  return copy;
}

Result<UniqueFd> open_terminal() {
  UniqueFd fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  return fd;
}

Result<bool> wait_readable(int fd, int timeout_ms) {
  pollfd entry{fd, POLLIN, 0};
  const int ready = ::poll(&entry, 1, timeout_ms);
  if (ready < 0) return std::unexpected(last_error());
  // No ready descriptor means the timeout ran out, which is reported as false rather than as an
  // error.
  return ready > 0;
}

Result<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer) {
  // A single read: fewer bytes than asked are possible, 0 means end of file, and EINTR comes back
  // as an error.
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

Result<std::size_t> read_some_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    // A write that moves nothing would loop forever, so it ends the loop as EIO.
    if (n == 0) return std::unexpected(EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

std::optional<unsigned> terminal_columns(int fd) {
  winsize size{};
  // A width of 0 counts as unknown, like a failing ioctl.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return std::nullopt;
}

void occupy_closed_standard_descriptors() {
  for (const int fd : {kStandardInput, kStandardOutput, kStandardError}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number, so it lands on the closed one; opened against its usual
    // direction, it makes reads from stdin and writes to stdout fail.
    const int taken = ::open("/dev/null", fd == kStandardInput ? O_WRONLY : O_RDONLY);
    if (taken >= 0 && taken != fd) ::close(taken);  // a lower one was closed and is taken now
  }
}

}  // namespace sealdrop::platform
