// Plaintexts and ".enc" containers for tests.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "utils/aes_cbc.hpp"

namespace sealdrop::test {

// A JPEG-looking plaintext of `size` bytes.
Bytes jpeg_content(std::size_t size = 1000);

Bytes container_of(ByteView plaintext, std::string_view password);

// A container under `right` that `wrong` does not open by chance (valid
// padding after a wrong key happens once in 256).
Bytes wrong_password_container(ByteView plaintext, std::string_view right = "right",
                               std::string_view wrong = "wrong");

// A container (IV, then AES-CBC) under `key` whose first bytes are `prefix`, a
// multiple of 16 bytes: the plaintext is chosen block by block so that CBC
// encryption gives exactly those ciphertext blocks, then `tail` follows it.
// Returns the container and its plaintext.
std::pair<Bytes, Bytes> compatible_starting_with(ByteView prefix, const Key& key,
                                                 ByteView tail = {});

}  // namespace sealdrop::test
