/*
 * Judges a file's first bytes: strong container when they match the strong magic and version, or
 * are a prefix of them; otherwise compatible, noting whether the whole magic appeared.
 */
#include "utils/container_format.hpp"

#include <algorithm>

#include "utils/strong_format.hpp"

namespace sealdrop {

// Ties the head size to the magic plus one version byte, so the magic is 8 bytes.
static_assert(kContainerHeadSize == strong::kMagic.size() + 1);

ContainerStart identify_container(std::span<const std::uint8_t> head) {
  const std::size_t magic_seen = std::min(head.size(), strong::kMagic.size());
  const bool starts_as_magic =
      magic_seen > 0 && std::equal(head.begin(), head.begin() + magic_seen, strong::kMagic.begin());
  if (!starts_as_magic) return {};
  const bool whole_magic = magic_seen == strong::kMagic.size();
  const bool strong_version =
      head.size() <= strong::kMagic.size() || head[strong::kMagic.size()] == strong::kVersion;
  return {strong_version ? ContainerFormat::strong : ContainerFormat::compatible, whole_magic};
}

}  // namespace sealdrop
