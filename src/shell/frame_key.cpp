#include "shell/frame_key.hpp"

#include <array>
#include <cstdint>
#include <random>

#include "utils/random.hpp"

namespace sealdrop::shell {

std::string make_frame_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (!os_random(bytes)) {
    // The C++ library's own source: a window must get a key even then.
    std::random_device device;
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (const std::uint8_t byte : bytes) {
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 15]);
  }
  return key;
}

}  // namespace sealdrop::shell
