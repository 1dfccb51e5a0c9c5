// The sealed channel's wire format, shared by the host and the web-process extension: calls
// that carry a password travel from the page's web process to the host over a socket of
// their own, so that no copy of them passes through the web engine's memory in the host.
//
//   extension -> host, once:  the token, kTokenSize letters and digits
//   extension -> host, a call: id, frame key size, message size (u32 little-endian each),
//                              the frame key, the call's JSON text
//   host -> extension:        id, answer size (u32 little-endian), the answer's JSON text
//                              ({"ok": ...} or {"err": ...}, as a script message's reply)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sealdrop::shell::sealed {

inline constexpr std::size_t kTokenSize = 64;
inline constexpr std::size_t kCallHeaderSize = 12;
inline constexpr std::size_t kAnswerHeaderSize = 8;
// A frame key is a few dozen letters; a call, a batch's paths and its password.
inline constexpr std::uint32_t kMaxFrameKeySize = 256;
inline constexpr std::uint32_t kMaxMessageSize = 16u << 20;
inline constexpr std::uint32_t kMaxAnswerSize = 256u << 20;

// The initialization data the host hands the extension: (address, token), the address an
// abstract Unix socket name without its leading NUL.
inline constexpr char kInitializationType[] = "(ss)";

inline void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

inline std::uint32_t get_u32(const std::uint8_t* in) {
  return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
         std::uint32_t(in[3]) << 24;
}

struct CallHeader {
  std::uint32_t id = 0;
  std::uint32_t frame_key_size = 0;
  std::uint32_t message_size = 0;
};

inline std::array<std::uint8_t, kCallHeaderSize> encode(const CallHeader& header) {
  std::array<std::uint8_t, kCallHeaderSize> bytes{};
  put_u32(bytes.data(), header.id);
  put_u32(bytes.data() + 4, header.frame_key_size);
  put_u32(bytes.data() + 8, header.message_size);
  return bytes;
}

// Null when a size is past its limit: the peer is not speaking this protocol.
inline std::optional<CallHeader> decode_call_header(
    std::span<const std::uint8_t, kCallHeaderSize> in) {
  CallHeader header{get_u32(in.data()), get_u32(in.data() + 4), get_u32(in.data() + 8)};
  if (header.frame_key_size > kMaxFrameKeySize || header.message_size > kMaxMessageSize)
    return std::nullopt;
  return header;
}

struct AnswerHeader {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
};

inline std::array<std::uint8_t, kAnswerHeaderSize> encode(const AnswerHeader& header) {
  std::array<std::uint8_t, kAnswerHeaderSize> bytes{};
  put_u32(bytes.data(), header.id);
  put_u32(bytes.data() + 4, header.size);
  return bytes;
}

inline std::optional<AnswerHeader> decode_answer_header(
    std::span<const std::uint8_t, kAnswerHeaderSize> in) {
  AnswerHeader header{get_u32(in.data()), get_u32(in.data() + 4)};
  if (header.size > kMaxAnswerSize) return std::nullopt;
  return header;
}

}  // namespace sealdrop::shell::sealed
