// The compatible container's cipher: the password-to-key rule and the encrypted
// container (16-byte IV, then AES-CBC over the PKCS#7-padded plaintext; nothing else).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "utils/bytes.hpp"
#include "utils/random.hpp"

#include "utils/codes.hpp"

namespace sealdrop {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kIvSize = 16;

// What decryption fails with; the catalog has their words.
inline constexpr Code kErrDataTooShort = Code::data_too_short;
inline constexpr Code kErrInvalidLength = Code::invalid_length;
inline constexpr Code kErrEmptyData = Code::empty_data;
inline constexpr Code kErrWrongKey = Code::wrong_key;

// An AES key of 16 or 32 bytes; wiped when dropped.
class Key {
 public:
  Key() = default;
  explicit Key(ByteView bytes);  // asserts a length of 16 or 32
  Key(const Key&);
  Key& operator=(const Key&);
  ~Key();

  ByteView bytes() const { return {data_.data(), size_}; }
  std::size_t size() const { return size_; }
  operator ByteView() const { return bytes(); }

 private:
  std::array<std::uint8_t, 32> data_{};
  std::size_t size_ = 0;
};

// Password UTF-8 bytes zero-filled to 16 (n < 16) or 32 (16 <= n < 32), or cut to 32.
Key normalize_key(std::string_view password);

std::expected<Bytes, Fault> encrypt_data(ByteView plaintext, ByteView key,
                                         RandomSource random = os_random);
std::expected<Bytes, Fault> decrypt_data(ByteView container, ByteView key);

Bytes pkcs7_pad(ByteView plaintext);
std::expected<Bytes, Fault> pkcs7_unpad(ByteView decrypted);

// Incremental encryption: feed the plaintext in chunks of any size; the bytes
// appended to `out` over all calls are exactly what encrypt_data returns.
class Encryptor {
 public:
  // Draws a fresh IV; fails only when the random source fails.
  static std::expected<Encryptor, Fault> create(ByteView key, RandomSource random = os_random);
  // With a caller-chosen IV (known-answer tests).
  Encryptor(ByteView key, std::span<const std::uint8_t, kIvSize> iv);
  Encryptor(Encryptor&&) noexcept;
  Encryptor& operator=(Encryptor&&) noexcept;
  ~Encryptor();

  void update(ByteView chunk, Bytes& out);  // the first call also appends the IV
  void finish(Bytes& out);                  // padding and the last block(s)

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Incremental decryption: feed the container in chunks of any size. Output is
// appended as soon as it is known to be plaintext (the last block is held back
// for the padding check); finish() fails with the texts decrypt_data gives.
class Decryptor {
 public:
  explicit Decryptor(ByteView key);
  Decryptor(Decryptor&&) noexcept;
  Decryptor& operator=(Decryptor&&) noexcept;
  ~Decryptor();

  void update(ByteView chunk, Bytes& out);
  std::expected<void, Fault> finish(Bytes& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Every check decrypt_data makes that does not need the whole body, in its
// order: the length checks, then the padding of the last block. `tail` holds
// the last min(32, container_size) bytes of the container. Returns the text
// decrypt_data would fail with, or success when the padding is valid.
std::expected<void, Fault> check_container_tail(std::uint64_t container_size, ByteView tail,
                                                ByteView key);

}  // namespace sealdrop
