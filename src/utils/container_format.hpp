// The containers sealdrop writes and reads, and how a file's first bytes tell
// them apart. Writing takes a format; reading needs no choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sealdrop {

enum class ContainerFormat {
  compatible,  // the ".enc" container every version reads
  strong,      // Argon2id, authenticated chunks and the original name (docs/container-v2.md)
};

// What the start of a file says about its container.
struct ContainerStart {
  // The container the file is read as first.
  ContainerFormat format = ContainerFormat::compatible;
  // It starts with the whole strong magic. A compatible container starts with
  // random bytes and may start so by chance; with the strong version after the
  // magic that chance is given up and it is read as strong only.
  bool strong_magic = false;
};

// The bytes identify_container looks at: the strong magic and version.
inline constexpr std::size_t kContainerHeadSize = 9;

// `head` holds the file's first kContainerHeadSize bytes, or all of a shorter
// file. A file shorter than the magic and version that is a start of them is
// strong: no compatible container is that short.
ContainerStart identify_container(std::span<const std::uint8_t> head);

}  // namespace sealdrop
