#include "utils/random.hpp"

#include <system_error>

#include "platform/system_random.hpp"

namespace sealdrop {

std::expected<void, std::string> os_random(std::span<std::uint8_t> out) {
  if (auto filled = platform::fill_random(out); !filled) {
    const int code = filled.error();
    return std::unexpected("无法获取系统随机数: " + std::system_category().message(code) +
                           " (os error " + std::to_string(code) + ")");
  }
  return {};
}

}  // namespace sealdrop
