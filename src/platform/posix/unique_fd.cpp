/*
 * Closing for UniqueFd: reset leaves alone a descriptor it is given again, and close reports the
 * close error.
 */
#include "platform/unique_fd.hpp"

#include <unistd.h>

#include "platform/posix/errors.hpp"

namespace sealdrop::platform {

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Result<void> UniqueFd::close() noexcept {
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(last_error());
  return {};
}

}  // namespace sealdrop::platform
