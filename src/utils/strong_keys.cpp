#include "utils/strong_keys.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <argon2.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

namespace sealdrop::strong {
namespace {

using Secret = std::array<std::uint8_t, 32>;

// Wipes a stack buffer on every way out of the scope.
struct WipeOnExit {
  Secret& secret;
  ~WipeOnExit() { secure_wipe(secret.data(), secret.size()); }
};

struct KdfFree {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

EVP_KDF* fetch_hkdf() {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (kdf == nullptr) {
    std::fprintf(stderr, "sealdrop: libcrypto offers no HKDF\n");
    std::abort();
  }
  return kdf;
}

// HKDF-SHA-256 (RFC 5869), extract and expand, 32 bytes out.
std::expected<Key, std::string> hkdf(ByteView master, ByteView salt, std::string_view label) {
  static const std::unique_ptr<EVP_KDF, KdfFree> kdf(fetch_hkdf());
  std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return std::unexpected(std::string("out of memory"));
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                        const_cast<std::uint8_t*>(master.data()), master.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()),
                                        salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(label.data()),
                                        label.size()),
      OSSL_PARAM_construct_end(),
  };
  Secret out{};
  WipeOnExit wipe{out};
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
    return std::unexpected(std::string("HKDF failed"));
  return Key(out);
}

}  // namespace

bool kdf_within_limits(const KdfParams& params) {
  return params.passes >= ARGON2_MIN_TIME && params.lanes >= ARGON2_MIN_LANES &&
         params.lanes <= ARGON2_MAX_LANES &&
         params.memory_kib >= std::uint64_t{ARGON2_SYNC_POINTS} * 2 * params.lanes;
}

bool kdf_above(const KdfParams& params, const KdfParams& ceiling) {
  return params.memory_kib > ceiling.memory_kib || params.passes > ceiling.passes ||
         params.lanes > ceiling.lanes;
}

std::expected<FileKeys, std::string> derive_file_keys(std::string_view password,
                                                      const KdfParams& params, ByteView salt,
                                                      ByteView seed) {
  Secret master{};
  WipeOnExit wipe{master};
  // One thread per lane, as RFC 9106 intends; the result does not depend on it.
  const int rc =
      argon2id_hash_raw(params.passes, params.memory_kib, params.lanes, password.data(),
                        password.size(), salt.data(), salt.size(), master.data(), master.size());
  if (rc != ARGON2_OK)
    return std::unexpected(std::string("密钥派生失败: ") + argon2_error_message(rc));
  auto mac = hkdf(master, seed, kLabelHeaderMac);
  auto name = hkdf(master, seed, kLabelName);
  auto payload = hkdf(master, seed, kLabelPayload);
  if (!mac) return std::unexpected(std::move(mac.error()));
  if (!name) return std::unexpected(std::move(name.error()));
  if (!payload) return std::unexpected(std::move(payload.error()));
  return FileKeys{*mac, *name, *payload};
}

}  // namespace sealdrop::strong
