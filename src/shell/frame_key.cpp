#include "shell/frame_key.hpp"

#include <array>
#include <cstdint>
#include <random>

#include "utils/random.hpp"

namespace sealdrop::shell {

std::string hex_digits(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  return text;
}

std::string make_frame_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (!os_random(bytes)) {
    // The C++ library's own source: a window must get a key even then.
    std::random_device device;
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device());
  }
  return hex_digits(bytes);
}

}  // namespace sealdrop::shell
