// A cipher as the stream pump drives it: bytes go in in pieces of any size,
// bytes come out, then finish() adds the last of them or says why the stream
// is refused. Encryptor and Decryptor fit as they are; so does any cipher with
// the same two calls, whether they return nothing or an expected.
#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "services/direction.hpp"
#include "utils/aes_cbc.hpp"

namespace sealdrop {

using TransformResult = std::expected<void, Fault>;

template <typename T>
concept CipherTransform = std::movable<T> && requires(T& cipher, ByteView in, Bytes& out) {
  cipher.update(in, out);
  cipher.finish(out);
};

// Holds any CipherTransform behind one interface, so that the pump is written once.
class Transform {
 public:
  // Transform itself is ruled out first: asking whether it is a CipherTransform
  // would ask whether it can be moved, which asks this constructor again.
  template <typename T>
  requires(!std::same_as<T, Transform>) && CipherTransform<T> explicit Transform(T cipher)
      : held_(std::make_unique<Held<T>>(std::move(cipher))) {}

  // Appends to `out`; an error is final for the stream.
  TransformResult update(ByteView chunk, Bytes& out) { return held_->update(chunk, out); }
  TransformResult finish(Bytes& out) { return held_->finish(out); }

 private:
  struct Interface {
    virtual ~Interface() = default;
    virtual TransformResult update(ByteView chunk, Bytes& out) = 0;
    virtual TransformResult finish(Bytes& out) = 0;
  };

  template <typename Call>
  static TransformResult result_of(Call&& call) {
    if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
      std::forward<Call>(call)();
      return {};
    } else {
      return std::forward<Call>(call)();
    }
  }

  template <typename T>
  struct Held final : Interface {
    explicit Held(T held) : cipher(std::move(held)) {}
    TransformResult update(ByteView chunk, Bytes& out) override {
      return result_of([&] { return cipher.update(chunk, out); });
    }
    TransformResult finish(Bytes& out) override {
      return result_of([&] { return cipher.finish(out); });
    }
    T cipher;
  };

  std::unique_ptr<Interface> held_;
};

// The ".enc" container's cipher for `direction`: encryption draws a fresh IV
// (and fails only when the random source does).
inline std::expected<Transform, Fault> container_transform(Direction direction, ByteView key) {
  if (direction == Direction::decrypt) return Transform(Decryptor(key));
  auto encryptor = Encryptor::create(key);
  if (!encryptor) return std::unexpected(std::move(encryptor.error()));
  return Transform(std::move(*encryptor));
}

}  // namespace sealdrop
