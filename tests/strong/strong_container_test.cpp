// The strong container's reader against damaged, crafted and foreign input,
// and the writer's contract. Every failure must come with its own text, and
// no plaintext of a chunk that failed may ever be released.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strong_test_support.hpp"
#include "support/containers.hpp"
#include "utils/strong_header.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop::strong {
namespace {

using namespace test;
using namespace sealdrop::test;

// The password mixes ASCII and Chinese characters. The wrong_password case drops its last
// character.
constexpr std::string_view kPassword = "correct horse 电池";

// Three chunks: two full ones and a short last one.
const Bytes& fixture_plaintext() {
  // Chunk sizes come out as kChunkSize, kChunkSize and 100. The buffer is static, so it is built
  // once for all cases.
  static const Bytes plaintext = pattern(2 * kChunkSize + 100);
  return plaintext;
}

const Bytes& fixture() {
  // It is sealed once with the fixed salt and seed. Each case then mutates its own copy of
  // identical bytes, so the offsets below stay valid.
  static const Bytes container = seal_fixed(fixture_plaintext(), kPassword, "clip.mp4");
  return container;
}

std::size_t fixture_header() {
  // 8 is the byte length of the stored name "clip.mp4".
  return header_size(8, fixture_plaintext().size());
}

// Where chunk i starts in the fixture.
std::size_t chunk_at(std::size_t i) {
  // Each full chunk takes kChunkSize + kTagSize bytes. For example, chunk 2 starts at header + 2 ×
  // (kChunkSize + kTagSize).
  return fixture_header() + i * (kChunkSize + kTagSize);
}

// One damaged container, with the verdict and fault the reader must give.
struct Tampering {
  std::string name;
  Mutation mutate;
  Verdict verdict;
  Fault fault;                  // none for kNotThisFormat
  // A value of 3 means all plaintext, since the clamp in the test stops at the fixture's end.
  std::size_t good_chunks = 0;  // chunks whose plaintext may come out before the failure
  // Only the wrong_password case overrides the default.
  std::string_view password = kPassword;
};

// This lets gtest print a failing case by its name instead of dumping its fields.
void PrintTo(const Tampering& t, std::ostream* os) {
  *os << t.name;
}

std::vector<Tampering> tamperings() {
  // This is the offset of the short last chunk.
  const std::size_t last = chunk_at(2);
  const std::size_t end = fixture().size();
  // The magic and the version make a strong container: every refusal after them is final.
  const auto rejected = Verdict::kRejected;
  // Only the magic case is not this format. The version case is unauthenticated, so the caller may
  // still try the compatible reader. Every later case is a final rejection.
  return {
      {"magic", flip(0), Verdict::kNotThisFormat, {}},
      {"version", flip(8), Verdict::kUnauthenticated, kErrHeader},
      {"memory_low_bit", flip(12, 1), rejected, kErrHeader},
      {"memory_above_ceiling", flip(9, 7), rejected, kErrParams},
      {"passes_above_ceiling", flip(16, 3), rejected, kErrParams},
      {"passes_zero", flip(16, 0), rejected, kErrHeader},
      {"lanes", flip(20, 1), rejected, kErrHeader},
      {"lanes_above_ceiling", flip(17, 7), rejected, kErrParams},
      {"salt", flip(21 + 5), rejected, kErrHeader},
      {"seed", flip(37 + 31), rejected, kErrHeader},
      {"plaintext_size_parity", flip(76, 0), rejected, kErrHeader},
      {"plaintext_size", flip(76, 1), rejected, kErrHeader},
      {"plaintext_size_huge", flip(69, 7), rejected, kErrHeader},
      {"name_size", flip(78, 1), rejected, kErrHeader},
      {"pad_size", flip(79, 1), rejected, kErrHeader},
      {"name", flip(fixture_header() - 32 - 16 - 3), rejected, kErrHeader},
      {"name_tag", flip(fixture_header() - 32 - 1), rejected, kErrHeader},
      {"mac", flip(fixture_header() - 1, 7), rejected, kErrHeader},
      {"wrong_password", [](Bytes&) {}, rejected, kErrHeader, 0, "correct horse 电"},
      {"first_chunk", flip(chunk_at(0) + 10), rejected, kErrCorrupt, 0},
      {"middle_chunk", flip(chunk_at(1) + 40000, 3), rejected, kErrCorrupt, 1},
      {"last_chunk", flip(last + 99), rejected, kErrCorrupt, 2},
      {"tag", flip(chunk_at(1) + kChunkSize + 15), rejected, kErrCorrupt, 1},
      {"swapped_chunks",
       [](Bytes& c) {
         // Both chunks stay intact but trade places. Reading must still fail at chunk 0 with
         // nothing released, so the position of a chunk has to count in its authentication.
         std::swap_ranges(c.begin() + static_cast<std::ptrdiff_t>(chunk_at(0)),
                          c.begin() + static_cast<std::ptrdiff_t>(chunk_at(1)),
                          c.begin() + static_cast<std::ptrdiff_t>(chunk_at(1)));
       },
       rejected, kErrCorrupt, 0},
      {"last_chunk_dropped", cut_to(last), rejected, kErrTruncated, 2},
      {"cut_inside_middle_chunk", cut_to(chunk_at(1) + 500), rejected, kErrTruncated, 1},
      {"cut_inside_last_tag", cut_to(end - 1), rejected, kErrTruncated, 2},
      {"header_only", cut_to(fixture_header()), rejected, kErrTruncated, 0},
      {"cut_inside_header", cut_to(fixture_header() - 1), rejected, kErrTruncated},
      {"cut_inside_fixed_fields", cut_to(40), rejected, kErrTruncated},
      {"cut_inside_magic", cut_to(5), rejected, kErrTruncated},
      {"cut_after_magic", cut_to(8), rejected, kErrTruncated},
      {"cut_after_version", cut_to(9), rejected, kErrTruncated},
      {"byte_appended", [](Bytes& c) { c.push_back(0); }, rejected, kErrTrailing, 3},
      {"chunk_appended",
       [](Bytes& c) {
         // The last chunk with its tag is repeated after the end. All three real chunks come out,
         // then the extra bytes fail as trailing data.
         const Bytes copy(c.begin() + static_cast<std::ptrdiff_t>(chunk_at(2)), c.end());
         c.insert(c.end(), copy.begin(), copy.end());
       },
       rejected, kErrTrailing, 3},
  };
}

class StrongTampering : public testing::TestWithParam<Tampering> {};

TEST_P(StrongTampering, GivesItsTextAndReleasesOnlyAuthenticatedChunks) {
  const Tampering& t = GetParam();
  // The test works on a copy, so one case's mutation never reaches another.
  Bytes container = fixture();
  // seal_fixed returns an empty buffer when sealing fails, so this stops the case before the
  // offsets point past the end.
  ASSERT_FALSE(container.empty());
  t.mutate(container);

  // The whole-buffer path must give the same verdict and fault as the incremental path below.
  auto whole = decrypt_strong(container, t.password);
  ASSERT_FALSE(whole) << "accepted";
  EXPECT_EQ(whole.error().verdict, t.verdict);
  EXPECT_EQ(whole.error().fault, t.fault);

  // This is the plaintext of the authenticated chunks. For example, good_chunks 3 asks for 3 ×
  // kChunkSize bytes and is clamped to the 2 × kChunkSize + 100 that exist.
  const ByteView good =
      ByteView(fixture_plaintext())
          .first(std::min(fixture_plaintext().size(), t.good_chunks * kChunkSize));
  // Pieces of 1000 split each chunk over many updates. container.size() hands over the whole rest
  // in a single call.
  for (const std::size_t piece : {std::size_t{1000}, container.size()}) {
    Bytes released;
    auto read = read_in_pieces(container, t.password, piece, released);
    ASSERT_FALSE(read) << "accepted, pieces of " << piece;
    EXPECT_EQ(read.error().verdict, t.verdict);
    EXPECT_EQ(read.error().fault, t.fault);
    // Exactly the authenticated prefix may come out, never a byte of the chunk that failed.
    EXPECT_TRUE(std::ranges::equal(released, good))
        << "released " << released.size() << " bytes, pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrongTampering, testing::ValuesIn(tamperings()),
                         [](const testing::TestParamInfo<Tampering>& param_info) {
                           // Cases are named after their name field, so a failure reads like
                           // Cases/StrongTampering.version.
                           return param_info.param.name;
                         });

TEST(StrongReader, AFailureIsFinal) {
  Bytes container = fixture();
  // One bit of chunk 0's ciphertext is flipped, which leaves the header sound.
  container[chunk_at(0) + 1] ^= 1;
  auto opened = open_strong_container(container, kPassword);
  ASSERT_TRUE(opened);
  Bytes released;
  const ByteView rest = ByteView(container).subspan(opened->header_size);
  // The first chunk is handed over exactly, so it fails within this update.
  EXPECT_FALSE(opened->chunks.update(rest.first(kChunkSize + kTagSize), released));
  // The next chunk is sound, but nothing after a failure comes out.
  auto again = opened->chunks.update(rest.subspan(kChunkSize + kTagSize), released);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kErrCorrupt);
  EXPECT_TRUE(released.empty());
  // finish reports the stored fault again instead of a new one.
  EXPECT_EQ(opened->chunks.finish().error(), kErrCorrupt);
}

TEST(StrongReader, RefusesParametersAboveTheCallersCeiling) {
  // The ceiling allows 16 KiB, below the header's 32 KiB from kTestKdf, so the file is refused
  // before any key derivation.
  auto opened = decrypt_strong(fixture(), kPassword, KdfParams{16, 1, 1});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().verdict, Verdict::kRejected);
  EXPECT_EQ(opened.error().fault, kErrParams);
}

// ---------------------------------------------------------------- names

// The fixture's chunks behind a header that stores `name`, sealed with the
// right keys: what a writer that skips the name rule would produce.
Bytes with_stored_name(std::string_view name) {
  // This container seals an empty plaintext under the same password, salt and seed. Its last
  // kTagSize bytes are reused as the data that follows the new header.
  const Bytes original = seal_fixed({}, kPassword, "x");
  HeaderFields fields;
  fields.kdf = kTestKdf;
  fields.salt = test_salt();
  fields.seed = test_seed();
  fields.plaintext_size = 0;
  fields.name = name;
  auto keys = derive_file_keys(kPassword, kTestKdf, fields.salt, fields.seed);
  // Derivation can fail. The empty result then fails to open, and the callers' ASSERTs report it.
  if (!keys) return {};
  Bytes container = seal_header(fields, *keys);
  // The header is sealed with the right keys, so only the name rule can refuse it.
  container.insert(container.end(), original.end() - kTagSize, original.end());
  return container;
}

// Each name is refused both ways: the reader calls it corrupt, and the writer calls it unstorable.
TEST(StrongNames, StoredNamesThatLeaveTheFolderOrAreNotTextAreRefusedAsDamaged) {
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../x", "/etc/x", "a/b", "a\\b", "..\\x",
                                std::string("a\0b", 3), "\xff.txt", "\xc0\xaf",  // overlong '/'
                                "\xed\xa0\x80.txt", "\xf4\x90\x80\x80", "truncated\xe6\x8a"}) {
    auto opened = decrypt_strong(with_stored_name(name), kPassword);
    // Names are printed as hex, since many hold NUL or invalid bytes.
    ASSERT_FALSE(opened) << to_hex(from_text(name));
    EXPECT_EQ(opened.error().verdict, Verdict::kRejected) << to_hex(from_text(name));
    EXPECT_EQ(opened.error().fault, kErrCorrupt) << to_hex(from_text(name));

    // The writer must refuse every name the reader refuses, so no container it writes can come
    // back as damaged.
    auto written = encrypt_strong({}, kPassword, name, kTestKdf);
    ASSERT_FALSE(written) << "the writer stored " << to_hex(from_text(name));
    EXPECT_EQ(written.error(), kErrUnstorableName);
  }
}

TEST(StrongNames, ControlCharactersAreNeverStoredAndComeBackAsUnderscores) {
  const struct {
    std::string stored;
    std::string restored;
  } cases[] = {
      {"\nfail taxes.enc: 解密失败", "_fail taxes.enc: 解密失败"},
      {"\x1b[2Jclear.txt", "_[2Jclear.txt"},
      {"tab\there\r.txt", "tab_here_.txt"},
      {"\x01\x1f", "__"},
      {"del\x7f.txt", "del_.txt"},
      {"c1 \xc2\x80 \xc2\x85 \xc2\x9f.txt", "c1 _ _ _.txt"},       // U+0080, U+0085, U+009F
      {"\xc2\xa0nbsp \xc2\xbf.txt", "\xc2\xa0nbsp \xc2\xbf.txt"},  // U+00A0, U+00BF: not controls
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_hex(from_text(c.stored)));
    auto opened = decrypt_strong(with_stored_name(c.stored), kPassword);
    ASSERT_TRUE(opened) << opened.error().fault;
    // Each control character becomes one underscore. The two-byte C1 sequences count as a single
    // character, so "\xc2\x85" becomes one "_".
    EXPECT_EQ(opened->name, c.restored);

    auto written = encrypt_strong({}, kPassword, c.stored, kTestKdf);
    // The writer accepts only names that need no replacement.
    if (c.stored == c.restored) {
      EXPECT_TRUE(written);
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error(), kErrUnstorableName);
    }
  }
}

TEST(StrongNames, OrdinaryNamesComeBackExactly) {
  for (const std::string& name :
       std::vector<std::string>{"...", ".hidden", "报告 (1).txt", "emoji \xf0\x9f\x93\xb7.jpg",
                                "no extension", std::string(kMaxNameSize, 'n')}) {
    auto opened = decrypt_strong(with_stored_name(name), kPassword);
    ASSERT_TRUE(opened) << name << ": " << opened.error().fault;
    EXPECT_EQ(opened->name, name);
  }
  // A name of exactly kMaxNameSize bytes comes back, and one byte more is unstorable.
  EXPECT_EQ(encrypt_strong({}, kPassword, std::string(kMaxNameSize + 1, 'n'), kTestKdf).error(),
            kErrUnstorableName);
}

// ---------------------------------------------------------------- the compatible container

TEST(StrongFallback, OnlyAnotherVersionAfterTheMagicLeavesTheFileToTheCompatibleReader) {
  const Key key = normalize_key("compatible");
  // The fixed seed makes the random IV tails the same on every run.
  std::mt19937_64 rng(7);
  // IVs that start with the magic, then a version byte, then random bytes.
  const auto compatible_with_version = [&](std::uint8_t version) {
    // The IV is the 8-byte magic, one version byte and 7 random bytes, 16 bytes in all.
    Bytes iv(kMagic.begin(), kMagic.end());
    iv.push_back(version);
    const Bytes rest = sealdrop::test::random_bytes(rng, 7);
    iv.insert(iv.end(), rest.begin(), rest.end());
    return sealdrop::test::compatible_starting_with(iv, key);
  };

  // These versions differ from kVersion, including 0xff.
  for (const std::uint8_t other : {std::uint8_t{1}, std::uint8_t{3}, std::uint8_t{0xff}}) {
    const auto [container, plaintext] = compatible_with_version(other);
    auto strong_reading = decrypt_strong(container, "compatible");
    ASSERT_FALSE(strong_reading);
    // The unauthenticated header error is what lets the caller fall back. The compatible reader
    // then recovers the plaintext.
    EXPECT_EQ(strong_reading.error().verdict, Verdict::kUnauthenticated);
    EXPECT_EQ(strong_reading.error().fault, kErrHeader);
    auto compatible_reading = decrypt_data(container, key);
    ASSERT_TRUE(compatible_reading) << compatible_reading.error();
    EXPECT_EQ(*compatible_reading, plaintext);
  }
  // With the version too, the 2^-72 chance of a compatible container is given
  // up: the file is a strong container, and refused as one.
  const auto [container, unused] = compatible_with_version(kVersion);
  auto strong_reading = decrypt_strong(container, "compatible");
  ASSERT_FALSE(strong_reading);
  EXPECT_EQ(strong_reading.error().verdict, Verdict::kRejected);
}

TEST(StrongFallback, AStrongContainerWholeOrCutIsNeverLeftToTheCompatibleReader) {
  // Cut anywhere, with the right password or a wrong one, the reader refuses
  // it as its own: a cut length can be a multiple of 16, and a compatible
  // reading of it could pass by chance.
  const Bytes container = seal_fixed(pattern(100), kPassword, "abc");
  for (const std::string_view password : {kPassword, std::string_view("wrong")}) {
    // The loop tries every prefix from 1 byte to the whole container.
    for (std::size_t size = 1; size <= container.size(); ++size) {
      auto opened = decrypt_strong(ByteView(container).first(size), password);
      // Only the whole container opened with kPassword may succeed. Every other prefix and
      // password must be a final rejection.
      if (opened) {
        EXPECT_EQ(size, container.size());
        EXPECT_EQ(password, kPassword);
        continue;
      }
      EXPECT_EQ(opened.error().verdict, Verdict::kRejected) << size << " bytes";
    }
  }
}

// ---------------------------------------------------------------- the writer

TEST(StrongWriter, HoldsToTheDeclaredSize) {
  // The declared size is 10 bytes. After 6 bytes, 5 more would make 11, so that update fails and
  // finish reports the same fault.
  auto longer = StrongEncryptor::create(kPassword, "f", 10, kTestKdf);
  ASSERT_TRUE(longer);
  Bytes out;
  ASSERT_TRUE(longer->update(pattern(6), out));
  EXPECT_EQ(longer->update(pattern(5), out).error(), kErrSizeChanged);
  EXPECT_EQ(longer->finish(out).error(), kErrSizeChanged);

  auto shorter = StrongEncryptor::create(kPassword, "f", 10, kTestKdf);
  ASSERT_TRUE(shorter);
  out.clear();
  // 9 bytes stay under the limit, so update succeeds and only finish finds the shortfall.
  ASSERT_TRUE(shorter->update(pattern(9), out));
  EXPECT_EQ(shorter->finish(out).error(), kErrSizeChanged);
}

TEST(StrongWriter, RefusesParametersNoReaderAccepts) {
  // The list holds memory one KiB over the ceiling, 9 passes or lanes, zero passes or lanes, and
  // 15 KiB for 2 lanes. Argon2 needs at least 8 KiB per lane, so that last one needs 16 KiB.
  for (const KdfParams kdf :
       {KdfParams{kKdfCeiling.memory_kib + 1, 1, 1}, KdfParams{64, 9, 1}, KdfParams{64, 1, 9},
        KdfParams{64, 0, 1}, KdfParams{64, 1, 0}, KdfParams{15, 1, 2}}) {
    auto sealed = encrypt_strong(pattern(3), kPassword, "f", kdf);
    ASSERT_FALSE(sealed) << kdf.memory_kib << "/" << kdf.passes << "/" << kdf.lanes;
    EXPECT_EQ(sealed.error(), kErrBadParams);
  }
}

// The fault has its own text, so the test can see it come back unchanged.
const Fault kNoRandomness = with_text(Code::internal, "no randomness");

// This random source fails on every call.
std::expected<void, Fault> broken_random(std::span<std::uint8_t>) {
  return std::unexpected(kNoRandomness);
}

TEST(StrongWriter, DrawsAFreshSaltAndSeedEveryTime) {
  const Bytes plaintext = pattern(100);
  auto first = encrypt_strong(plaintext, kPassword, "f", kTestKdf);
  auto second = encrypt_strong(plaintext, kPassword, "f", kTestKdf);
  ASSERT_TRUE(first && second);
  // Bytes 21 to 36 hold the salt and 37 to 68 the seed. Two encryptions that match there would
  // mean the randomness is reused.
  EXPECT_FALSE(std::equal(first->begin() + 21, first->begin() + 37, second->begin() + 21))
      << "salt";
  EXPECT_FALSE(std::equal(first->begin() + 37, first->begin() + 69, second->begin() + 37))
      << "seed";
  EXPECT_EQ(decrypt_strong(*first, kPassword)->plaintext, plaintext);
  EXPECT_EQ(decrypt_strong(*second, kPassword)->plaintext, plaintext);
  // A failing random source stops the writer with that source's own fault.
  EXPECT_EQ(encrypt_strong(plaintext, kPassword, "f", kTestKdf, broken_random).error(),
            kNoRandomness);
}

}  // namespace
}  // namespace sealdrop::strong
