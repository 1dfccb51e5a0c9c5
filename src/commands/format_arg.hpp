// The optional `format` argument of the encryption commands.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {

// "compatible" when absent or null.
inline std::expected<ContainerFormat, Coded> format_arg(const Args& args) {
  static constexpr std::array<std::string_view, 2> kNames = {"compatible", "strong"};
  const auto chosen = args.choice("format", kNames);
  if (!chosen) return std::unexpected(chosen.error());
  return *chosen == 1 ? ContainerFormat::strong : ContainerFormat::compatible;
}

}  // namespace sealdrop
