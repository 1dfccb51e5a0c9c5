// Byte buffers, and wiping them so that no secret outlives its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sealdrop {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Overwrites memory in a way the optimiser cannot drop.
void secure_wipe(void* data, std::size_t size) noexcept;
void secure_wipe(std::string& text) noexcept;  // then clears it
void secure_wipe(Bytes& bytes) noexcept;       // then clears it

}  // namespace sealdrop
