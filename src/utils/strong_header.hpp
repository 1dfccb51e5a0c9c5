// The strong container's header: its layout, how a writer seals it, and how a
// reader checks it, cheapest checks first, before and after the key.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "utils/bytes.hpp"
#include "utils/strong_format.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop::strong {

struct HeaderFields {
  KdfParams kdf;
  std::array<std::uint8_t, kSaltSize> salt{};
  std::array<std::uint8_t, kSeedSize> seed{};
  std::uint64_t plaintext_size = 0;
  std::string name;
};

// How far a reader got with a container.
enum class Verdict {
  kNotThisFormat,    // no magic: a compatible container
  kUnauthenticated,  // the magic with another version: a compatible container can start
                     // with the magic by chance, so read it as one first
  kRejected,         // the magic and the version (or a start of them): a strong container,
                     // refused
};

struct ReadError {
  Verdict verdict;
  Fault fault;  // none to tell for kNotThisFormat
};

// The sizes every container's layout follows from.
std::uint64_t chunk_count(std::uint64_t plaintext_size);
// 0 or 1 zero bytes, so that a whole container's length is odd. Part of the
// layout; no reader relies on it to tell the containers apart.
std::size_t pad_size(std::size_t name_size, std::uint64_t plaintext_size);
std::size_t header_size(std::size_t name_size, std::uint64_t plaintext_size);
std::uint64_t container_size(std::size_t name_size, std::uint64_t plaintext_size);

// The header bytes for `fields` under `keys`. Takes the name as it is: the
// writer checks it first (see is_storable_name).
Bytes seal_header(const HeaderFields& fields, const FileKeys& keys);

// What the header says before any key: every field but the name.
struct HeaderLayout {
  HeaderFields fields;  // name still empty
  std::size_t name_size = 0;
  std::size_t header_size = 0;
};

// The checks that need no key, in their order. `head` holds the container's
// first bytes: all of it, or at least kMaxHeaderSize. A file that starts with
// the magic and the version, or is shorter than them and a start of them, is
// a strong container and nothing else.
std::expected<HeaderLayout, ReadError> read_header_layout(ByteView head, const KdfParams& ceiling);

// The checks under the key: the MAC, then the name. Returns the name to
// restore: the stored one, each control character replaced by "_".
std::expected<std::string, ReadError> authenticate_header(ByteView head, const HeaderLayout& layout,
                                                          const FileKeys& keys);

}  // namespace sealdrop::strong
