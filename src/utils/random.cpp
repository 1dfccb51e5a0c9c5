/*
 * Adapts the platform's random fill to a RandomSource: an OS error number becomes a Fault with the
 * system's message for it, recoded as random_unavailable.
 */
#include "utils/random.hpp"

#include <system_error>

#include "platform/system_random.hpp"

namespace sealdrop {

std::expected<void, Fault> os_random(std::span<std::uint8_t> out) {
  if (auto filled = platform::fill_random(out); !filled) {
    const int code = filled.error();
    Fault fault = os_fault(code, std::system_category().message(code));
    fault.code = Code::random_unavailable;
    return std::unexpected(std::move(fault));
  }
  return {};
}

}  // namespace sealdrop
