// One owning pointer for the libcrypto objects the ciphers use, each freed by
// libcrypto's own function for its type (which also cleanses any key it held).
#pragma once

#include <memory>

#include <openssl/types.h>

namespace sealdrop {

template <typename T>
struct OpensslFree;

#define SEALDROP_OPENSSL_FREE(Type)               \
  template <>                                     \
  struct OpensslFree<Type> {                      \
    void operator()(Type* object) const noexcept; \
  }

SEALDROP_OPENSSL_FREE(EVP_CIPHER);
SEALDROP_OPENSSL_FREE(EVP_CIPHER_CTX);
SEALDROP_OPENSSL_FREE(EVP_KDF);
SEALDROP_OPENSSL_FREE(EVP_KDF_CTX);
SEALDROP_OPENSSL_FREE(EVP_MAC);
SEALDROP_OPENSSL_FREE(EVP_MAC_CTX);

#undef SEALDROP_OPENSSL_FREE

template <typename T>
using UniquePtr = std::unique_ptr<T, OpensslFree<T>>;

}  // namespace sealdrop
