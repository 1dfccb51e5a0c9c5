// Where IVs, salts and frame keys come from.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "utils/codes.hpp"

namespace sealdrop {

// Fills `out` from a random source; the error says why it could not.
using RandomSource = std::expected<void, Fault> (*)(std::span<std::uint8_t> out);

// The operating system's random source.
std::expected<void, Fault> os_random(std::span<std::uint8_t> out);

}  // namespace sealdrop
