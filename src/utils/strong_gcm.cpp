/*
 * Wraps libcrypto's AES-256-GCM. A Gcm binds one key to a context once, and each seal or open call
 * re-initialises that context with only a new nonce, so one object serves many messages in turn;
 * chunk_nonce builds those nonces. Every library failure except a tag mismatch aborts the process,
 * so callers see either success or, from open, false.
 */
#include "utils/strong_gcm.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <openssl/evp.h>

namespace sealdrop::strong {
namespace {

[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "sealdrop: %s\n", what);
  std::abort();
}

// Fetched once per process and kept for its life.
const EVP_CIPHER* aes256_gcm() {
  static const EVP_CIPHER* const cipher = [] {
    EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (fetched == nullptr) fatal("libcrypto offers no AES-256-GCM");
    return fetched;
  }();
  return cipher;
}

// EVP takes int lengths, so a longer buffer stops the process instead of being cut short by the
// casts below.
void require_fits_int(ByteView in) {
  if (in.size() > static_cast<std::size_t>(INT_MAX)) fatal("AES-GCM input too long");
}

}  // namespace

// For index 1, not last: bytes 0 to 9 are zero, byte 10 is 1 and byte 11 is 0.
Nonce chunk_nonce(std::uint64_t index, bool last) {
  Nonce nonce{};
  for (int i = 0; i < 8; ++i)
    nonce[3 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(index >> (56 - 8 * i));
  nonce[11] = last ? 1 : 0;
  return nonce;
}

// The nonce is null here; later calls pass only a nonce and keep this key. Twelve bytes is GCM's
// default nonce length, so no length is set.
Gcm::Gcm(const Key& key, Direction direction) : ctx_(EVP_CIPHER_CTX_new()) {
  if (!ctx_) fatal("out of memory for a cipher context");
  if (key.size() != 32) fatal("AES-256-GCM needs a 32-byte key");
  if (EVP_CipherInit_ex2(ctx_.get(), aes256_gcm(), key.bytes().data(), nullptr,
                         direction == Direction::kSeal ? 1 : 0, nullptr) != 1)
    fatal("AES-GCM key setup failed");
}

Gcm::Gcm(Gcm&&) noexcept = default;
Gcm& Gcm::operator=(Gcm&&) noexcept = default;
Gcm::~Gcm() = default;

void Gcm::seal(const Nonce& nonce, ByteView in, std::uint8_t* out, std::uint8_t* tag) {
  require_fits_int(in);
  EVP_CIPHER_CTX* ctx = ctx_.get();
  int written = 0;
  int final_written = 0;
  if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, nonce.data(), 1, nullptr) != 1 ||
      (!in.empty() &&
       EVP_CipherUpdate(ctx, out, &written, in.data(), static_cast<int>(in.size())) != 1) ||
      EVP_CipherFinal_ex(ctx, out + written, &final_written) != 1 ||
      static_cast<std::size_t>(written + final_written) != in.size() ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize), tag) != 1)
    fatal("AES-GCM sealing failed");
}

bool Gcm::open(const Nonce& nonce, ByteView in, const std::uint8_t* tag, std::uint8_t* out) {
  require_fits_int(in);
  EVP_CIPHER_CTX* ctx = ctx_.get();
  int written = 0;
  int final_written = 0;
  // The expected tag must be set before the final step, because that step is where it is checked.
  if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, nonce.data(), 0, nullptr) != 1 ||
      (!in.empty() &&
       EVP_CipherUpdate(ctx, out, &written, in.data(), static_cast<int>(in.size())) != 1) ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize),
                          const_cast<std::uint8_t*>(tag)) != 1)
    fatal("AES-GCM opening failed");
  // The only failure left is the tag's: libcrypto compares it in constant time.
  return EVP_CipherFinal_ex(ctx, out + written, &final_written) == 1;
}

}  // namespace sealdrop::strong
