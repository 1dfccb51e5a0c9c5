// What the build puts into the executable: the page's files and the window icon.
#pragma once

#include <cstdint>
#include <span>

#include "shell/assets.hpp"

namespace sealdrop {

// The page's web build, Brotli-compressed (generated at build time).
std::span<const shell::EmbeddedAsset> embedded_assets();

// The 32 × 32 window icon, RGBA, row-major, not premultiplied (generated at build time).
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace sealdrop
