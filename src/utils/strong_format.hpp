// The strong container's fixed facts: its magic, sizes, key-derivation
// parameters and the faults its reader fails with. docs/container-v2.md
// describes every byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/codes.hpp"

namespace sealdrop::strong {

inline constexpr std::array<std::uint8_t, 8> kMagic = {'S', 'E', 'A', 'L', 'D', 'R', 'O', 'P'};
inline constexpr std::uint8_t kVersion = 2;

inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kTagSize = 16;  // AES-GCM
inline constexpr std::size_t kMacSize = 32;  // HMAC-SHA-256
inline constexpr std::size_t kNonceSize = 12;

// Plaintext bytes in every chunk but the last.
inline constexpr std::size_t kChunkSize = 64 * 1024;
// Longest stored name in bytes: 255 UTF-16 units of a Windows name take up to 765.
inline constexpr std::size_t kMaxNameSize = 1024;
// Largest plaintext a container may declare (keeps every size sum far from overflow).
inline constexpr std::uint64_t kMaxPlaintextSize = std::uint64_t{1} << 56;

// Bytes up to and including the pad-length byte; all of it readable before any key.
inline constexpr std::size_t kFixedHeaderSize = 80;
inline constexpr std::size_t kMaxHeaderSize =
    kFixedHeaderSize + 1 + kMaxNameSize + kTagSize + kMacSize;

// Argon2id cost (RFC 9106): memory in KiB, passes over it, and lanes.
struct KdfParams {
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;
  friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

// What new containers get: 128 MiB, about 0.7 s of one core on the machine
// measured in docs/container-v2.md.
inline constexpr KdfParams kDefaultKdf{128 * 1024, 2, 1};
// The most a reader accepts, so that a crafted header cannot claim all memory or hours of work.
inline constexpr KdfParams kKdfCeiling{1024 * 1024, 8, 8};

// What the reader fails with; the catalog has their words.
inline constexpr Code kErrHeader = Code::header_rejected;
inline constexpr Code kErrParams = Code::params_above_ceiling;
inline constexpr Code kErrCorrupt = Code::corrupt;
inline constexpr Code kErrTruncated = Code::truncated;
inline constexpr Code kErrTrailing = Code::trailing_data;

// What the writer fails with (told after "加密失败: ").
inline constexpr Code kErrUnstorableName = Code::unstorable_name;
inline constexpr Code kErrBadParams = Code::bad_kdf_params;
// The plaintext did not add up to the size declared: the file changed while it
// was read. The file jobs tell it as the read failure it is ("读取文件失败: ").
inline constexpr Code kErrSizeChanged = Code::changed_while_read;
inline constexpr Code kErrTooLarge = Code::too_large;

}  // namespace sealdrop::strong
