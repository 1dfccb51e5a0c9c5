// Helpers the strong container tests share: small Argon2 parameters, fixed
// salt and seed, and a plaintext that tells chunks apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "support/bytes_util.hpp"
#include "utils/strong_container.hpp"

namespace sealdrop::strong::test {

using sealdrop::test::from_hex;
using sealdrop::test::from_text;
using sealdrop::test::to_hex;

// Cheap enough for tables of cases; the parameters travel in the header.
inline constexpr KdfParams kTestKdf{32, 1, 1};

inline std::array<std::uint8_t, kSaltSize> test_salt() {
  std::array<std::uint8_t, kSaltSize> salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
  return salt;
}

inline std::array<std::uint8_t, kSeedSize> test_seed() {
  std::array<std::uint8_t, kSeedSize> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0x20 + i);
  return seed;
}

// Byte i is i mod 251: no two chunks of it are alike.
inline Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

inline Bytes seal_fixed(ByteView plaintext, std::string_view password, std::string_view name,
                        const KdfParams& kdf = kTestKdf) {
  auto encryptor = StrongEncryptor::with_salt_and_seed(password, name, plaintext.size(), kdf,
                                                       test_salt(), test_seed());
  Bytes out;
  if (!encryptor || !encryptor->update(plaintext, out) || !encryptor->finish(out)) return {};
  return out;
}

// Reads `container` through the incremental reader, `piece` bytes at a time
// after the header; `released` gets every byte the reader let out.
inline std::expected<std::string, ReadError> read_in_pieces(
    ByteView container, std::string_view password, std::size_t piece, Bytes& released,
    const KdfParams& ceiling = kKdfCeiling) {
  const ByteView head = container.first(std::min(container.size(), kMaxHeaderSize));
  auto opened = open_strong_container(head, password, ceiling);
  if (!opened) return std::unexpected(opened.error());
  ByteView rest = container.subspan(opened->header_size);
  while (!rest.empty()) {
    const std::size_t n = std::min(piece, rest.size());
    if (auto read = opened->chunks.update(rest.first(n), released); !read)
      return std::unexpected(ReadError{Verdict::kRejected, read.error()});
    rest = rest.subspan(n);
  }
  if (auto done = opened->chunks.finish(); !done)
    return std::unexpected(ReadError{Verdict::kRejected, done.error()});
  return opened->name;
}

}  // namespace sealdrop::strong::test
