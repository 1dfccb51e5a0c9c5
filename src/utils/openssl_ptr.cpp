/*
 * Defines the deleter for each libcrypto type that UniquePtr owns, passing the pointer to that
 * type's own free function. The header only declares them, so its users need openssl/types.h
 * alone, while this file includes evp.h and kdf.h.
 */
#include "utils/openssl_ptr.hpp"

#include <openssl/evp.h>
#include <openssl/kdf.h>

namespace sealdrop {

void OpensslFree<EVP_CIPHER>::operator()(EVP_CIPHER* object) const noexcept {
  EVP_CIPHER_free(object);
}
void OpensslFree<EVP_CIPHER_CTX>::operator()(EVP_CIPHER_CTX* object) const noexcept {
  EVP_CIPHER_CTX_free(object);
}
void OpensslFree<EVP_KDF>::operator()(EVP_KDF* object) const noexcept {
  EVP_KDF_free(object);
}
void OpensslFree<EVP_KDF_CTX>::operator()(EVP_KDF_CTX* object) const noexcept {
  EVP_KDF_CTX_free(object);
}
void OpensslFree<EVP_MAC>::operator()(EVP_MAC* object) const noexcept {
  EVP_MAC_free(object);
}
void OpensslFree<EVP_MAC_CTX>::operator()(EVP_MAC_CTX* object) const noexcept {
  EVP_MAC_CTX_free(object);
}

}  // namespace sealdrop
