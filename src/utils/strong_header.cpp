/*
 * Lays out, seals and checks the strong container's header. seal_header writes the fixed fields
 * big-endian, then the zero padding, then the name sealed under the name key, then an HMAC-SHA-256
 * over all earlier bytes. A reader first calls read_header_layout, which needs no key and fixes
 * every size. With keys derived from the header's salt and seed, it then calls authenticate_header
 * on the same bytes, which checks the MAC before it decrypts the name.
 */
#include "utils/strong_header.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "utils/container_format.hpp"
#include "utils/openssl_ptr.hpp"
#include "utils/stored_name.hpp"
#include "utils/strong_gcm.hpp"

namespace sealdrop::strong {
namespace {

// Field offsets; docs/container-v2.md has the table.
constexpr std::size_t kOffVersion = 8;
// The magic fills bytes 0 to 7 and the version byte 8. Then come three 4-byte cost fields, the
// 16-byte salt, the 32-byte seed, the 8-byte plaintext size, the 2-byte name size and, at byte 79,
// the pad length.
constexpr std::size_t kOffMemory = 9;
constexpr std::size_t kOffPasses = 13;
constexpr std::size_t kOffLanes = 17;
constexpr std::size_t kOffSalt = 21;
constexpr std::size_t kOffSeed = 37;
constexpr std::size_t kOffPlaintextSize = 69;
constexpr std::size_t kOffNameSize = 77;
constexpr std::size_t kOffPadSize = 79;
static_assert(kOffVersion == kMagic.size());
static_assert(kOffPadSize + 1 == kFixedHeaderSize);

// The name is the only thing sealed under the name key: one fixed nonce.
constexpr Nonce kNameNonce{};

// Writes the low `bytes` bytes of value, most significant first, and drops any higher bits; 300 in
// 2 bytes becomes 0x01 0x2C.
void put_be(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get_be(ByteView in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | in[at + static_cast<std::size_t>(i)];
  return value;
}

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "sealdrop: %s\n", what);
  std::abort();
}

std::array<std::uint8_t, kMacSize> hmac_sha256(const Key& key, ByteView data) {
  static const UniquePtr<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) fatal("libcrypto offers no HMAC");
  UniquePtr<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(mac.get()));
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  std::array<std::uint8_t, kMacSize> out{};
  std::size_t written = 0;
  if (!ctx || EVP_MAC_init(ctx.get(), key.bytes().data(), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) != 1 || written != out.size())
    fatal("HMAC-SHA-256 failed");
  return out;
}

std::unexpected<ReadError> rejected(Code code) {
  return std::unexpected(ReadError{Verdict::kRejected, Fault(code)});
}

}  // namespace

// Rounds up but never goes below one, so an empty plaintext still gets one empty last chunk with
// its tag. 65536 bytes give 1 chunk and 65537 give 2.
std::uint64_t chunk_count(std::uint64_t plaintext_size) {
  return std::max<std::uint64_t>(1, (plaintext_size + kChunkSize - 1) / kChunkSize);
}

std::size_t pad_size(std::size_t name_size, std::uint64_t plaintext_size) {
  // The fixed part, tags and MAC are even, so the parity is the name's plus the plaintext's.
  return (name_size + plaintext_size) % 2 == 0 ? 1 : 0;
}

// A 4-byte name with a 6-byte plaintext gives pad 1 and 80 + 1 + 4 + 16 + 32 = 133 header bytes.
// The whole container is then 133 + 6 + 16 = 155 bytes, which is odd.
std::size_t header_size(std::size_t name_size, std::uint64_t plaintext_size) {
  return kFixedHeaderSize + pad_size(name_size, plaintext_size) + name_size + kTagSize + kMacSize;
}

std::uint64_t container_size(std::size_t name_size, std::uint64_t plaintext_size) {
  return header_size(name_size, plaintext_size) + plaintext_size +
         kTagSize * chunk_count(plaintext_size);
}

Bytes seal_header(const HeaderFields& fields, const FileKeys& keys) {
  const std::size_t name_size = fields.name.size();
  // Made from the magic, then grown: GCC 12 misreads an insert into a vector
  // that reserve() alone has sized as an overflow.
  Bytes header(kMagic.begin(), kMagic.end());
  header.reserve(header_size(name_size, fields.plaintext_size));
  header.push_back(kVersion);
  put_be(header, fields.kdf.memory_kib, 4);
  put_be(header, fields.kdf.passes, 4);
  put_be(header, fields.kdf.lanes, 4);
  header.insert(header.end(), fields.salt.begin(), fields.salt.end());
  header.insert(header.end(), fields.seed.begin(), fields.seed.end());
  put_be(header, fields.plaintext_size, 8);
  put_be(header, name_size, 2);
  const std::size_t pad = pad_size(name_size, fields.plaintext_size);
  header.push_back(static_cast<std::uint8_t>(pad));
  header.insert(header.end(), pad, 0);

  // The sealed name starts at 80 + pad and its tag follows it directly. The MAC below covers
  // everything up to and including that tag.
  const std::size_t at = header.size();
  header.resize(at + name_size + kTagSize);
  Gcm(keys.name, Gcm::Direction::kSeal)
      .seal(kNameNonce,
            ByteView(reinterpret_cast<const std::uint8_t*>(fields.name.data()), name_size),
            header.data() + at, header.data() + at + name_size);
  const auto mac = hmac_sha256(keys.header_mac, header);
  header.insert(header.end(), mac.begin(), mac.end());
  return header;
}

std::expected<HeaderLayout, ReadError> read_header_layout(ByteView head, const KdfParams& ceiling) {
  // Bytes that are not strong but carry the magic have another version, so the caller reads them
  // as the other format first.
  const ContainerStart start = identify_container(head);
  if (start.format != ContainerFormat::strong) {
    if (start.strong_magic)
      return std::unexpected(ReadError{Verdict::kUnauthenticated, Fault(kErrHeader)});
    return std::unexpected(ReadError{Verdict::kNotThisFormat, {}});
  }
  if (head.size() < kFixedHeaderSize) return rejected(kErrTruncated);

  HeaderLayout layout;
  HeaderFields& fields = layout.fields;
  fields.kdf.memory_kib = static_cast<std::uint32_t>(get_be(head, kOffMemory, 4));
  fields.kdf.passes = static_cast<std::uint32_t>(get_be(head, kOffPasses, 4));
  fields.kdf.lanes = static_cast<std::uint32_t>(get_be(head, kOffLanes, 4));
  // The ceiling is tested before the library's limits, so an over-costly header is reported as
  // such even when its values are also invalid.
  if (kdf_above(fields.kdf, ceiling)) return rejected(kErrParams);
  if (!kdf_within_limits(fields.kdf)) return rejected(kErrHeader);

  std::copy_n(head.begin() + kOffSalt, kSaltSize, fields.salt.begin());
  std::copy_n(head.begin() + kOffSeed, kSeedSize, fields.seed.begin());
  fields.plaintext_size = get_be(head, kOffPlaintextSize, 8);
  layout.name_size = static_cast<std::size_t>(get_be(head, kOffNameSize, 2));
  const std::size_t pad = head[kOffPadSize];
  // Bounding both sizes first keeps header_size at or below kMaxHeaderSize, so a head of that
  // length always passes the check below. The pad must also equal what a writer computes for these
  // sizes.
  if (fields.plaintext_size > kMaxPlaintextSize || layout.name_size > kMaxNameSize ||
      pad != pad_size(layout.name_size, fields.plaintext_size))
    return rejected(kErrHeader);

  layout.header_size = header_size(layout.name_size, fields.plaintext_size);
  if (head.size() < layout.header_size) return rejected(kErrTruncated);
  if (pad == 1 && head[kFixedHeaderSize] != 0) return rejected(kErrHeader);
  return layout;
}

std::expected<std::string, ReadError> authenticate_header(ByteView head, const HeaderLayout& layout,
                                                          const FileKeys& keys) {
  // Assumes the layout came from read_header_layout on this same head, so head holds header_size
  // bytes. The MAC is compared in constant time.
  const std::size_t mac_at = layout.header_size - kMacSize;
  const auto expected = hmac_sha256(keys.header_mac, head.first(mac_at));
  if (CRYPTO_memcmp(expected.data(), head.data() + mac_at, kMacSize) != 0)
    return rejected(kErrHeader);

  // Authenticated from here on: whatever is wrong now, the writer put there.
  const std::size_t name_at = mac_at - kTagSize - layout.name_size;
  std::string name(layout.name_size, '\0');
  const bool opened =
      Gcm(keys.name, Gcm::Direction::kOpen)
          .open(kNameNonce, head.subspan(name_at, layout.name_size),
                head.data() + mac_at - kTagSize, reinterpret_cast<std::uint8_t*>(name.data()));
  // Once the MAC has passed, a failing name tag or an unrestorable name is reported as corrupt,
  // not as a refused header.
  if (!opened || !is_restorable_name(name)) return rejected(kErrCorrupt);
  return without_control_characters(name);
}

}  // namespace sealdrop::strong
