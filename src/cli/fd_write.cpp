#include "cli/fd_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace sealdrop::cli {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace sealdrop::cli
