#include "services/byte_stream.hpp"

#include <cerrno>

#include "platform/descriptor.hpp"

namespace sealdrop {

IoResult<std::size_t> DescriptorSource::read(std::span<std::uint8_t> buffer) {
  // A stop signal that lands just before the read would leave it waiting on an idle pipe
  // for good: the wait is cut into short slices, each answered as an interruption, so the
  // pump looks at its stop flag between them.
  const auto ready = platform::wait_readable(fd_, kWaitSliceMs);
  if (!ready) return std::unexpected(ready.error());
  if (!*ready) return std::unexpected(EINTR);
  return platform::read_some(fd_, buffer);
}

IoResult<void> DescriptorSink::write(ByteView bytes) {
  // A whole chunk still goes out: a stop is looked at between chunks.
  return platform::write_all(fd_, bytes);
}

}  // namespace sealdrop
