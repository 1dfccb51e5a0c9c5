// The optional `conflicts` argument of the batch commands.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "services/conflicts.hpp"

namespace sealdrop {

// "replace" when absent or null.
inline std::expected<ConflictPolicy, Coded> conflicts_arg(const Args& args) {
  static constexpr std::array<std::string_view, 4> kNames = {"replace", "ask", "keepBoth", "skip"};
  static constexpr std::array<ConflictPolicy, 4> kPolicies = {
      ConflictPolicy::replace, ConflictPolicy::ask, ConflictPolicy::keep_both,
      ConflictPolicy::skip};
  const auto chosen = args.choice("conflicts", kNames);
  if (!chosen) return std::unexpected(chosen.error());
  return kPolicies[*chosen];
}

}  // namespace sealdrop
