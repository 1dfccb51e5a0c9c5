// Decryption of arbitrary containers under an arbitrary key. Beyond memory
// errors, aborts when the three ways of reading a container disagree, or when
// a container that decrypts does not come back from encryption with its IV.
//
// Input: one flag byte (bit 0: AES-256, the rest seed the chunking), then the
// key (zero-filled when the input runs short), then the container.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utils/aes_cbc.hpp"

using namespace sealdrop;

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "disagreement: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteView input(data, size);
  const std::uint8_t flags = input[0];
  const std::size_t key_size = (flags & 1) ? 32 : 16;
  std::uint8_t key_bytes[32] = {};
  const ByteView after_flags = input.subspan(1);
  const std::size_t key_taken = std::min(key_size, after_flags.size());
  std::memcpy(key_bytes, after_flags.data(), key_taken);
  const Key key(ByteView(key_bytes, key_size));
  const ByteView container = after_flags.subspan(key_taken);

  const auto whole = decrypt_data(container, key);

  Decryptor decryptor(key);
  Bytes pieces;
  std::uint32_t state = flags >> 1;
  for (std::size_t at = 0; at < container.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>((state >> 16) % 41, container.size() - at);
    decryptor.update(container.subspan(at, n), pieces);
    at += n;
  }
  const auto incremental = decryptor.finish(pieces);
  require(incremental.has_value() == whole.has_value(), "Decryptor vs decrypt_data: outcome");
  if (whole) {
    require(pieces == *whole, "Decryptor vs decrypt_data: plaintext");
  } else {
    require(incremental.error() == whole.error(), "Decryptor vs decrypt_data: error text");
  }

  const ByteView tail = container.last(std::min<std::size_t>(32, container.size()));
  const auto checked = check_container_tail(container.size(), tail, key);
  require(checked.has_value() == whole.has_value(), "check_container_tail: outcome");
  if (!whole) require(checked.error() == whole.error(), "check_container_tail: error text");

  if (whole) {
    Encryptor encryptor(key, container.first<kIvSize>());
    Bytes again;
    encryptor.update(*whole, again);
    encryptor.finish(again);
    require(again.size() == container.size() &&
                std::memcmp(again.data(), container.data(), again.size()) == 0,
            "re-encryption with the same IV differs");
  }
  return 0;
}
