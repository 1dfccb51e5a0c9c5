/*
 * Wipes secrets through OPENSSL_cleanse; the string and vector overloads wipe their contents, then
 * clear them.
 */
#include "utils/bytes.hpp"

#include <openssl/crypto.h>

namespace sealdrop {

void secure_wipe(void* data, std::size_t size) noexcept {
  // A null pointer or zero size skips the call.
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void secure_wipe(std::string& text) noexcept {
  secure_wipe(text.data(), text.size());
  text.clear();
}

void secure_wipe(Bytes& bytes) noexcept {
  secure_wipe(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace sealdrop
