// The strong container's reader on arbitrary input. Beyond memory errors,
// aborts when the whole-buffer and the incremental readers disagree, when a
// reading releases plaintext and then fails, or when a container that opens
// does not come back byte for byte from the writer with its salt and seed.
//
// Input: one flag byte, then the data. Flag bit 0 clear: the data is a whole
// container under the password "fuzz". Bit 0 set: the data is 3 bytes of
// declared plaintext size, then chunks for the chunk reader under a fixed key.
// The other bits seed how the data is cut into pieces.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utils/strong_container.hpp"

using namespace sealdrop;
using namespace sealdrop::strong;

namespace {

// Small, so that each input costs microseconds of Argon2id.
constexpr KdfParams kFuzzCeiling{64, 2, 2};
constexpr std::string_view kPassword = "fuzz";

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "disagreement: %s\n", what);
  std::abort();
}

// Cuts `data` into pieces of 0 to 40000 bytes drawn from `state`.
template <typename Feed>
void in_pieces(ByteView data, std::uint32_t state, Feed feed) {
  for (std::size_t at = 0; at < data.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>((state >> 8) % 40001, data.size() - at);
    if (!feed(data.subspan(at, n))) return;
    at += n;
  }
}

void check_container(ByteView container, std::uint32_t seed) {
  const auto whole = decrypt_strong(container, kPassword, kFuzzCeiling);

  Bytes released;
  std::expected<void, Fault> read;
  auto opened = open_strong_container(container.first(std::min(container.size(), kMaxHeaderSize)),
                                      kPassword, kFuzzCeiling);
  if (!opened) {
    require(!whole && whole.error().verdict == opened.error().verdict &&
                whole.error().fault == opened.error().fault,
            "header: whole vs incremental");
    return;
  }
  in_pieces(container.subspan(opened->header_size), seed, [&](ByteView piece) {
    read = opened->chunks.update(piece, released);
    return read.has_value();
  });
  if (read) read = opened->chunks.finish();
  require(read.has_value() == whole.has_value(), "chunks: whole vs incremental outcome");
  if (!whole) {
    require(read.error() == whole.error().fault, "chunks: whole vs incremental text");
    require(released.size() < opened->plaintext_size || opened->plaintext_size == 0 ||
                whole.error().fault == kErrTrailing,
            "a failed reading released all the plaintext");
    return;
  }
  require(released == whole->plaintext && whole->name == opened->name, "plaintext or name differs");

  // Read the fields back and write the container again.
  KdfParams kdf{};
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(container[at]) << 24 | container[at + 1] << 16 |
           container[at + 2] << 8 | container[at + 3];
  };
  kdf = {be32(9), be32(13), be32(17)};
  auto encryptor = StrongEncryptor::with_salt_and_seed(
      kPassword, whole->name, whole->plaintext.size(), kdf,
      std::span<const std::uint8_t, kSaltSize>(container.data() + 21, kSaltSize),
      std::span<const std::uint8_t, kSeedSize>(container.data() + 37, kSeedSize));
  require(encryptor.has_value(), "the writer refuses what the reader accepted");
  Bytes again;
  require(encryptor->update(whole->plaintext, again) && encryptor->finish(again),
          "the writer failed");
  // A control character of a stored name comes back as "_": such a name is
  // written again as another, so only a name without "_" gives the same bytes.
  if (whole->name.find('_') != std::string::npos) return;
  require(again.size() == container.size() &&
              std::memcmp(again.data(), container.data(), again.size()) == 0,
          "re-encryption with the same salt and seed differs");
}

void check_chunks(ByteView data, std::uint32_t seed) {
  if (data.size() < 3) return;
  const std::uint64_t size = std::uint64_t{data[0]} << 16 | data[1] << 8 | data[2];
  const ByteView chunks = data.subspan(3);
  static const Key key(Bytes(32, 0x5a));

  StrongDecryptor at_once(key, size);
  Bytes whole;
  auto read_whole = at_once.update(chunks, whole);
  if (read_whole) read_whole = at_once.finish();

  StrongDecryptor in_steps(key, size);
  Bytes released;
  std::expected<void, Fault> read;
  in_pieces(chunks, seed, [&](ByteView piece) {
    read = in_steps.update(piece, released);
    return read.has_value();
  });
  if (read) read = in_steps.finish();
  require(read.has_value() == read_whole.has_value(), "chunk reader: outcome depends on pieces");
  if (!read) {
    require(read.error() == read_whole.error(), "chunk reader: text depends on pieces");
  } else {
    require(released == whole && released.size() == size, "chunk reader: plaintext");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteView input(data, size);
  const std::uint32_t seed = input[0] >> 1;
  if (input[0] & 1) {
    check_chunks(input.subspan(1), seed);
  } else {
    check_container(input.subspan(1), seed);
  }
  return 0;
}
