// The strong container's key schedule: Argon2id over the password gives a
// master key; HKDF-SHA-256, salted with the file's seed, derives one key per
// purpose from it under distinct labels.
#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "utils/aes_cbc.hpp"
#include "utils/strong_format.hpp"

namespace sealdrop::strong {

inline constexpr std::string_view kLabelHeaderMac = "sealdrop v2 header mac";
inline constexpr std::string_view kLabelName = "sealdrop v2 name";
inline constexpr std::string_view kLabelPayload = "sealdrop v2 payload";

struct FileKeys {
  Key header_mac;  // HMAC-SHA-256 over the header
  Key name;        // AES-256-GCM over the stored name
  Key payload;     // AES-256-GCM over the chunks
};

// Within Argon2's own limits (at least one pass and lane, 8 KiB per lane) and
// not above `ceiling`.
bool kdf_within_limits(const KdfParams& params);
bool kdf_above(const KdfParams& params, const KdfParams& ceiling);

// Fails when Argon2id does (parameters outside its limits, no memory), and when `stop` is
// set before it has ended. With a `stop`, Argon2id runs on a thread of its own, which keeps
// its own copies of the password and salt: a stop is heard within a tenth of a second however
// costly the parameters, while that thread runs on to the end of its pass over memory, then
// frees that memory and wipes its copies.
std::expected<FileKeys, Fault> derive_file_keys(std::string_view password, const KdfParams& params,
                                                ByteView salt, ByteView seed,
                                                const std::atomic<bool>* stop = nullptr);

// How many of those threads are running now: ones still awaited, and ones left behind by a
// stop.
std::size_t derivation_threads_running();

}  // namespace sealdrop::strong
