// The key a window's top frame signs its bridge messages with.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sealdrop::shell {

// `bytes` as lowercase hex digits, two a byte.
std::string hex_digits(std::span<const std::uint8_t> bytes);

// 128 random bits as 32 lowercase hex digits, drawn from the system's random source.
std::string make_frame_key();

}  // namespace sealdrop::shell
