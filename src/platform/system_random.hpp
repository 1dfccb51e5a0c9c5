// The operating system's random source.
#pragma once

#include <cstdint>
#include <span>

#include "platform/result.hpp"

namespace sealdrop::platform {

// Fills `out` with random bytes fit for keys; waits until the source is seeded.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace sealdrop::platform
