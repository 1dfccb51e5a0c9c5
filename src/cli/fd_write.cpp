/*
 * Hands the text's bytes to the platform writer and discards its result.
 */
#include "cli/fd_write.hpp"

#include <cstdint>
#include <span>

#include "platform/descriptor.hpp"

namespace sealdrop::cli {

void write_all(int fd, std::string_view text) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  (void)platform::write_all(fd, bytes);
}

}  // namespace sealdrop::cli
