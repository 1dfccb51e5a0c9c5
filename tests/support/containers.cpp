#include "support/containers.hpp"

#include <algorithm>
#include <iterator>

namespace sealdrop::test {

Bytes jpeg_content(std::size_t size) {
  Bytes content(size);
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::uint8_t magic[] = {0xFF, 0xD8, 0xFF, 0xE0};
  std::copy_n(std::begin(magic), std::min(content.size(), std::size(magic)), content.begin());
  return content;
}

Bytes container_of(ByteView plaintext, std::string_view password) {
  return encrypt_data(plaintext, normalize_key(password)).value();
}

Bytes wrong_password_container(ByteView plaintext, std::string_view right,
                               std::string_view wrong) {
  for (;;) {
    Bytes container = container_of(plaintext, right);
    if (!decrypt_data(container, normalize_key(wrong))) return container;
  }
}

}  // namespace sealdrop::test
