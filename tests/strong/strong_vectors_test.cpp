// The known-answer vectors of tests/strong/vectors.txt (also in
// docs/container-v2.md), checked through every way in and out of the
// container: whole buffers, and the incremental writer and reader fed in
// pieces of several sizes.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "strong_test_support.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop::strong {
namespace {

using namespace test;

// Each block of the vectors file becomes one Vector. The title comes from its first '#' line, and
// every "Key = value" line is stored as text.
struct Vector {
  std::string title;
  std::map<std::string, std::string> fields;

  const std::string& at(const std::string& key) const {
    const auto it = fields.find(key);
    // The exception names both the vector and the missing key.
    if (it == fields.end()) throw std::runtime_error(title + ": no " + key);
    return it->second;
  }
  bool has(const std::string& key) const { return fields.contains(key); }
  std::string text(const std::string& key) const {
    // Password and Name are hex, so they can hold any bytes.
    const Bytes bytes = from_hex(at(key));
    return std::string(bytes.begin(), bytes.end());
  }
  std::uint32_t number(const std::string& key) const {
    return static_cast<std::uint32_t>(std::stoul(at(key)));
  }
  KdfParams kdf() const { return {number("Memory"), number("Passes"), number("Lanes")}; }
  Bytes plaintext() const {
    // PlaintextPattern gives a length for pattern() in place of listing the bytes.
    return has("PlaintextPattern") ? pattern(number("PlaintextPattern"))
                                   : from_hex(at("Plaintext"));
  }
};

void PrintTo(const Vector& v, std::ostream* os) {
  *os << v.title;
}

std::vector<Vector> load_vectors() {
  // If the file does not open, getline fails at once and the list is empty. The StrongVectorFile
  // test asserts against that.
  std::ifstream in(SEALDROP_STRONG_VECTORS);
  std::vector<Vector> vectors;
  Vector current;
  std::string line;
  // A block without fields, such as comments alone or repeated blank lines, adds nothing. current
  // is reset after the move.
  auto flush = [&] {
    if (!current.fields.empty()) vectors.push_back(std::move(current));
    current = {};
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      flush();
    } else if (line[0] == '#') {
      // substr(2) drops "# ". Later comment lines of a block are ignored.
      if (current.title.empty()) current.title = line.substr(2);
    } else {
      // For "Salt = 00ff", the key is "Salt" and the value, taken after " =" with leading spaces
      // stripped, is "00ff".
      const auto eq = line.find(" =");
      std::string value = eq + 2 < line.size() ? line.substr(eq + 2) : "";
      value.erase(0, value.find_first_not_of(' '));
      current.fields[line.substr(0, eq)] = value;
    }
  }
  flush();
  return vectors;
}

std::string sha256_hex(ByteView bytes) {
  std::uint8_t digest[32];
  unsigned int size = 0;
  // This is a one-shot SHA-256, giving 32 bytes.
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return to_hex(ByteView(digest, size));
}

// Expects `container` to be the vector's container, by bytes or by digest.
void expect_container(const Vector& v, ByteView container, const std::string& how) {
  // Small vectors list the container in full hex. Large ones list only its size and SHA-256.
  if (v.has("Container")) {
    EXPECT_EQ(to_hex(container), v.at("Container")) << how;
  } else {
    EXPECT_EQ(container.size(), std::stoull(v.at("ContainerSize"))) << how;
    EXPECT_EQ(sha256_hex(container), v.at("ContainerSHA256")) << how;
  }
}

// Feeds the salt, then the seed, as the random source (one vector at a time).
Bytes scripted;
// The first request takes the salt's bytes from the front and the second takes the seed's, because
// each call erases what it copied.
std::expected<void, Fault> scripted_random(std::span<std::uint8_t> out) {
  if (scripted.size() < out.size())
    return std::unexpected(with_text(Code::internal, "script ran out"));
  std::copy_n(scripted.begin(), out.size(), out.begin());
  scripted.erase(scripted.begin(), scripted.begin() + static_cast<std::ptrdiff_t>(out.size()));
  return {};
}

// The default parameters cost most of a second per derivation: their vector
// goes through the whole-buffer forms only.
std::vector<Vector> cheap_vectors() {
  std::vector<Vector> cheap;
  for (Vector& v : load_vectors())
    if (v.kdf().memory_kib <= 1024) cheap.push_back(std::move(v));
  return cheap;
}

// Piece sizes fall below, on and just past a chunk boundary, as well as far inside one chunk.
constexpr std::size_t kPieces[] = {1, 13, 4096, kChunkSize - 1, kChunkSize, kChunkSize + 17};

class StrongVectors : public testing::TestWithParam<Vector> {};
class StrongVectorsInPieces : public testing::TestWithParam<Vector> {};

TEST_P(StrongVectors, WholeBufferFormsGiveAndReadTheContainer) {
  const Vector& v = GetParam();
  const Bytes plaintext = v.plaintext();
  // The script must be refilled before every encryption, since each run consumes it.
  scripted = sealdrop::test::concat(from_hex(v.at("Salt")), from_hex(v.at("Seed")));
  auto sealed =
      encrypt_strong(plaintext, v.text("Password"), v.text("Name"), v.kdf(), scripted_random);
  ASSERT_TRUE(sealed) << sealed.error();
  expect_container(v, *sealed, "encrypt_strong");

  auto opened = decrypt_strong(*sealed, v.text("Password"));
  ASSERT_TRUE(opened) << opened.error().fault;
  EXPECT_EQ(opened->name, v.text("Name"));
  EXPECT_EQ(opened->plaintext, plaintext);
}

TEST_P(StrongVectorsInPieces, WriterGivesTheContainerWhateverThePieces) {
  const Vector& v = GetParam();
  const Bytes plaintext = v.plaintext();
  const Bytes salt = from_hex(v.at("Salt"));
  const Bytes seed = from_hex(v.at("Seed"));
  for (const std::size_t piece : kPieces) {
    // The spans assume the hex salt and seed decode to at least kSaltSize and kSeedSize bytes.
    auto encryptor = StrongEncryptor::with_salt_and_seed(
        v.text("Password"), v.text("Name"), plaintext.size(), v.kdf(),
        std::span<const std::uint8_t, kSaltSize>(salt.data(), kSaltSize),
        std::span<const std::uint8_t, kSeedSize>(seed.data(), kSeedSize));
    ASSERT_TRUE(encryptor) << encryptor.error();
    Bytes container;
    for (std::size_t at = 0; at < plaintext.size(); at += piece) {
      // The last piece is the remainder. For example, 100 bytes in pieces of 13 gives seven
      // 13-byte pieces and one of 9.
      const std::size_t n = std::min(piece, plaintext.size() - at);
      ASSERT_TRUE(encryptor->update(ByteView(plaintext).subspan(at, n), container));
    }
    ASSERT_TRUE(encryptor->finish(container));
    // The size predicted before writing must equal the size actually written.
    EXPECT_EQ(container.size(), encryptor->container_size());
    expect_container(v, container, "pieces of " + std::to_string(piece));
  }
}

TEST_P(StrongVectorsInPieces, ReaderReleasesThePlaintextWhateverThePieces) {
  const Vector& v = GetParam();
  const Bytes plaintext = v.plaintext();
  // seal_fixed uses test_salt and test_seed, so this check passes only if the vector lists those
  // same values.
  const Bytes container = seal_fixed(plaintext, v.text("Password"), v.text("Name"), v.kdf());
  expect_container(v, container, "the reader's input");
  for (const std::size_t piece : kPieces) {
    Bytes released;
    auto name = read_in_pieces(container, v.text("Password"), piece, released);
    ASSERT_TRUE(name) << name.error().fault;
    EXPECT_EQ(*name, v.text("Name"));
    EXPECT_EQ(released, plaintext) << "pieces of " << piece;
  }
}

std::string vector_name(const testing::TestParamInfo<Vector>& param_info) {
  // Cases are named by their index, since titles may hold characters gtest forbids.
  return "vector" + std::to_string(param_info.index);
}

TEST(StrongKeySchedule, GivesTheListedKeys) {
  int checked = 0;
  for (const Vector& v : load_vectors()) {
    // Only vectors that list HeaderKey are checked. The count at the end guards against the file
    // listing none.
    if (!v.has("HeaderKey")) continue;
    auto keys = derive_file_keys(v.text("Password"), v.kdf(), from_hex(v.at("Salt")),
                                 from_hex(v.at("Seed")));
    ASSERT_TRUE(keys) << keys.error();
    EXPECT_EQ(to_hex(keys->header_mac), v.at("HeaderKey")) << v.title;
    EXPECT_EQ(to_hex(keys->name), v.at("NameKey")) << v.title;
    EXPECT_EQ(to_hex(keys->payload), v.at("PayloadKey")) << v.title;
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no vector lists its keys";
}

// Every vector goes through the whole-buffer forms. Only the cheap ones also go through the
// piecewise tests.
INSTANTIATE_TEST_SUITE_P(Vectors, StrongVectors, testing::ValuesIn(load_vectors()), vector_name);
INSTANTIATE_TEST_SUITE_P(Vectors, StrongVectorsInPieces, testing::ValuesIn(cheap_vectors()),
                         vector_name);

TEST(StrongVectorFile, HoldsTheDefaultParametersAndMultiChunkCases) {
  const auto vectors = load_vectors();
  ASSERT_FALSE(vectors.empty());
  // The file must cover the default parameters and a plaintext of more than two full chunks.
  EXPECT_TRUE(std::ranges::any_of(vectors, [](const Vector& v) { return v.kdf() == kDefaultKdf; }));
  EXPECT_TRUE(std::ranges::any_of(
      vectors, [](const Vector& v) { return v.plaintext().size() > 2 * kChunkSize; }));
}

}  // namespace
}  // namespace sealdrop::strong
