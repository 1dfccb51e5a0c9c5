// Byte buffers for tests: hex, text and random ones, and the damage done to a
// container (a flipped bit, a cut).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "utils/bytes.hpp"

namespace sealdrop::test {

inline Bytes from_hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::string to_hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

inline Bytes from_text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes random_bytes(std::mt19937_64& rng, std::size_t size) {
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

inline Bytes concat(ByteView a, ByteView b) {
  Bytes out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A change made to a container, for the tables of damaged ones.
using Mutation = std::function<void(Bytes&)>;

// Flips bit `bit` of byte `at`.
inline Mutation flip(std::size_t at, int bit = 0) {
  return [=](Bytes& c) { c[at] ^= static_cast<std::uint8_t>(1u << bit); };
}

// Cuts the container after its first `size` bytes.
inline Mutation cut_to(std::size_t size) {
  return [=](Bytes& c) { c.resize(size); };
}

}  // namespace sealdrop::test
