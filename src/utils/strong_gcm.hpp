// AES-256-GCM under one key for many nonces: the name and every chunk of a
// strong container, each with the nonce its position gives it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "utils/aes_cbc.hpp"
#include "utils/openssl_ptr.hpp"
#include "utils/strong_format.hpp"

namespace sealdrop::strong {

using Nonce = std::array<std::uint8_t, kNonceSize>;

// Chunk `index` (from 0): three zero bytes, the index as 8 bytes big-endian,
// then 1 for the last chunk and 0 for every other (the STREAM layout).
Nonce chunk_nonce(std::uint64_t index, bool last);

class Gcm {
 public:
  enum class Direction { kOpen, kSeal };
  Gcm(const Key& key, Direction direction);
  Gcm(Gcm&&) noexcept;
  Gcm& operator=(Gcm&&) noexcept;
  ~Gcm();

  // `out` has room for in.size() bytes; `tag` for kTagSize.
  void seal(const Nonce& nonce, ByteView in, std::uint8_t* out, std::uint8_t* tag);
  // Writes the plaintext to `out` and tells whether the tag verified. On
  // false, `out` holds unauthenticated bytes the caller must wipe, never use.
  bool open(const Nonce& nonce, ByteView in, const std::uint8_t* tag, std::uint8_t* out);

 private:
  UniquePtr<EVP_CIPHER_CTX> ctx_;  // freeing it also cleanses the expanded key
};

}  // namespace sealdrop::strong
