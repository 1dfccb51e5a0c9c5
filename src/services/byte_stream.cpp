#include "services/byte_stream.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sealdrop {
namespace {

int last_error() {
  return errno != 0 ? errno : EIO;
}

}  // namespace

IoResult<std::size_t> DescriptorSource::read(std::span<std::uint8_t> buffer) {
  // A stop signal that lands just before the read would leave it waiting on an idle pipe
  // for good: the wait is cut into short slices, each answered as an interruption, so the
  // pump looks at its stop flag between them.
  pollfd ready{fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, kWaitSliceMs);
  if (polled == 0) return std::unexpected(EINTR);
  if (polled < 0) return std::unexpected(last_error());
  const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

IoResult<void> DescriptorSink::write(ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // A whole chunk still goes out: a stop is looked at between chunks.
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace sealdrop
