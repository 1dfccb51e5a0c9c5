// The strong container: an Argon2id-keyed, authenticated header that carries
// the original name, then AES-256-GCM chunks in the STREAM layout. Pure
// in-memory transforms in the shape of Encryptor/Decryptor: feed bytes in
// pieces of any size, get bytes out, finish. docs/container-v2.md is the format.
//
// Reading takes two steps. open_strong_container() checks the header, runs the
// key derivation (the slow part) and authenticates the header and the stored
// name; it tells apart "not this format", "the magic with another version"
// (where the caller reads the file as a compatible container first) and
// "refused". Its StrongDecryptor then reads the chunks and releases each
// chunk's plaintext only once its tag has verified.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "utils/aes_cbc.hpp"
#include "utils/strong_format.hpp"
#include "utils/strong_gcm.hpp"
#include "utils/strong_header.hpp"

namespace sealdrop::strong {

class StrongEncryptor {
 public:
  // Draws a fresh salt and seed and derives the keys (the slow part). The
  // plaintext's size is part of the header, so it is needed up front; `name`
  // is the original final path component (see is_storable_name). A derivation
  // is given up once `stop` is set (see derive_file_keys).
  static std::expected<StrongEncryptor, Fault> create(std::string_view password,
                                                      std::string_view name,
                                                      std::uint64_t plaintext_size,
                                                      const KdfParams& kdf = kDefaultKdf,
                                                      RandomSource random = os_random,
                                                      const std::atomic<bool>* stop = nullptr);
  // With a caller-chosen salt and seed (known-answer tests).
  static std::expected<StrongEncryptor, Fault> with_salt_and_seed(
      std::string_view password, std::string_view name, std::uint64_t plaintext_size,
      const KdfParams& kdf, std::span<const std::uint8_t, kSaltSize> salt,
      std::span<const std::uint8_t, kSeedSize> seed, const std::atomic<bool>* stop = nullptr);

  StrongEncryptor(StrongEncryptor&&) noexcept;
  StrongEncryptor& operator=(StrongEncryptor&&) noexcept;
  ~StrongEncryptor();

  // The first call also appends the header. Fails when the pieces add up to
  // more than the declared size; finish() when they add up to less.
  std::expected<void, Fault> update(ByteView piece, Bytes& out);
  std::expected<void, Fault> finish(Bytes& out);

  std::uint64_t container_size() const;

 private:
  struct State;
  explicit StrongEncryptor(State* state);
  State* state_;
};

// The chunk reader: the bytes after the header, under the payload key.
class StrongDecryptor {
 public:
  StrongDecryptor(const Key& payload_key, std::uint64_t plaintext_size);
  StrongDecryptor(StrongDecryptor&&) noexcept;
  StrongDecryptor& operator=(StrongDecryptor&&) noexcept;
  ~StrongDecryptor();

  // Feed the bytes after the header. Appends each chunk's plaintext once its
  // tag verified; on failure appends nothing of the failing chunk. A failure
  // is final: every later call repeats it.
  std::expected<void, Fault> update(ByteView piece, Bytes& out);
  // Succeeds only when the last chunk has authenticated.
  std::expected<void, Fault> finish();

 private:
  struct State;
  State* state_;
};

struct OpenedContainer {
  std::string name;  // the stored original name, checked, control characters as "_"
  std::uint64_t plaintext_size = 0;
  std::size_t header_size = 0;  // the chunks start here
  StrongDecryptor chunks;
};

// `head`: the container's first bytes, all of it or at least kMaxHeaderSize.
// The derivation is given up once `stop` is set (see derive_file_keys).
std::expected<OpenedContainer, ReadError> open_strong_container(
    ByteView head, std::string_view password, const KdfParams& ceiling = kKdfCeiling,
    const std::atomic<bool>* stop = nullptr);

// Whole-buffer forms of the above.
std::expected<Bytes, Fault> encrypt_strong(ByteView plaintext, std::string_view password,
                                           std::string_view name,
                                           const KdfParams& kdf = kDefaultKdf,
                                           RandomSource random = os_random);

struct Decrypted {
  std::string name;
  Bytes plaintext;
};
std::expected<Decrypted, ReadError> decrypt_strong(ByteView container, std::string_view password,
                                                   const KdfParams& ceiling = kKdfCeiling);

}  // namespace sealdrop::strong
