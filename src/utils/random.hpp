// Where IVs, salts and frame keys come from.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace sealdrop {

// Fills `out` from a random source; the error is the text the user reads.
using RandomSource = std::expected<void, std::string> (*)(std::span<std::uint8_t> out);

// The operating system's random source.
std::expected<void, std::string> os_random(std::span<std::uint8_t> out);

}  // namespace sealdrop
