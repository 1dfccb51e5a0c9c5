/*
 * Builds test plaintexts and encrypted containers. container_of seals through encrypt_data with a
 * normalized password key, and wrong_password_container retries it until the wrong key fails.
 * compatible_starting_with inverts CBC block by block with raw AES-ECB, so re-encrypting the
 * recovered plaintext from the prefix's own IV reproduces the prefix's ciphertext blocks.
 */
#include "support/containers.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace sealdrop::test {

Bytes jpeg_content(std::size_t size) {
  Bytes content(size);
  // Bytes follow i*7+3 truncated to 8 bits, so byte 40 is 283 mod 256 = 27.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::uint8_t magic[] = {0xFF, 0xD8, 0xFF, 0xE0};
  // The min keeps sizes under four safe: size 2 yields FF D8 only.
  std::copy_n(std::begin(magic), std::min(content.size(), std::size(magic)), content.begin());
  return content;
}

Bytes container_of(ByteView plaintext, std::string_view password) {
  return encrypt_data(plaintext, normalize_key(password)).value();
}

Bytes wrong_password_container(ByteView plaintext, std::string_view right, std::string_view wrong) {
  // Returns the first container that decrypt_data under the wrong key refuses.
  for (;;) {
    Bytes container = container_of(plaintext, right);
    if (!decrypt_data(container, normalize_key(wrong))) return container;
  }
}

std::pair<Bytes, Bytes> compatible_starting_with(ByteView prefix, const Key& key, ByteView tail) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ecb(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  // A 16-byte key selects AES-128; any other size selects AES-256.
  EVP_DecryptInit_ex2(ecb.get(), key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(),
                      key.bytes().data(), nullptr, nullptr);
  // Padding is off because each prefix block is a raw ciphertext block.
  EVP_CIPHER_CTX_set_padding(ecb.get(), 0);
  Bytes plaintext;
  // Each plaintext block is D(C_i) XOR C_(i-1), with the IV as C_0, which is exactly what CBC
  // encryption maps back to C_i.
  for (std::size_t at = kIvSize; at < prefix.size(); at += kBlockSize) {
    std::uint8_t block[kBlockSize];
    int n = 0;
    EVP_DecryptUpdate(ecb.get(), block, &n, prefix.data() + at, kBlockSize);
    for (std::size_t i = 0; i < kBlockSize; ++i)
      plaintext.push_back(block[i] ^ prefix[at - kBlockSize + i]);
  }
  plaintext.insert(plaintext.end(), tail.begin(), tail.end());
  // Starting from the prefix's IV keeps the CBC chain aligned with the decrypted blocks.
  Encryptor encryptor(key, prefix.first<kIvSize>());
  Bytes container;
  encryptor.update(plaintext, container);
  encryptor.finish(container);
  return {container, plaintext};
}

}  // namespace sealdrop::test
