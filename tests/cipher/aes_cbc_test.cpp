/*
 * Tests the AES-CBC container: a 16-byte IV followed by the CBC ciphertext of the PKCS#7-padded
 * plaintext, under a 16- or 32-byte key that normalize_key makes from a password. Known-answer
 * vectors pin the cipher itself. Table tests pin the key rule and each decrypt error code.
 * Randomized tests check that the streaming Encryptor and Decryptor, fed arbitrary chunkings, give
 * byte for byte what encrypt_data and decrypt_data give. They also check that
 * check_container_tail, given only the size and the last 32 bytes, reaches the same verdict.
 * raw_cbc and the injected random sources let tests fix the IV or the decrypted last block, so
 * outputs can be compared exactly.
 */
#include "utils/aes_cbc.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "support/bytes_util.hpp"

namespace sealdrop {
namespace {

using test::concat;
using test::from_hex;
using test::from_text;
using test::random_bytes;
using test::to_hex;

// Raw AES-CBC without padding straight from libcrypto, to build containers
// whose decrypted last block is chosen by the test.
Bytes raw_cbc(ByteView key, ByteView iv, ByteView data, bool encrypt) {
  // The deleter frees the context on every return, including after a failed EXPECT.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  // Any key that is not 16 bytes gets AES-256; every caller here passes a 16- or 32-byte key.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  EXPECT_EQ(EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr),
            1);
  // With padding off, output length equals input length, so `data` must be a whole number of
  // blocks. Decryption then hands back the chosen last block as it is, with no stripping or
  // checking.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  Bytes out(data.size());
  int written = 0;
  EXPECT_EQ(
      EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())),
      1);
  // No EVP_CipherFinal call is needed: with padding off, the update already writes every full
  // block, and this check confirms it.
  EXPECT_EQ(static_cast<std::size_t>(written), data.size());
  return out;
}

// A container whose decrypted body is exactly `body` (a multiple of 16 bytes).
Bytes container_with_body(ByteView key, ByteView body) {
  // Any IV serves here; the callers only care about what the body decrypts to.
  const Bytes iv = from_hex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
  return concat(iv, raw_cbc(key, iv, body, true));
}

const Fault kNoRandomness = with_text(Code::internal, "random source unavailable");

std::expected<void, Fault> failing_random(std::span<std::uint8_t> out) {
  std::fill(out.begin(), out.end(), 0xAB);  // must never reach a container
  return std::unexpected(kNoRandomness);
}

// Hands out one fixed IV, so whole-buffer results can be compared byte for byte.
thread_local std::array<std::uint8_t, kIvSize> g_fixed_iv{};
// Never fails, so the encrypt functions receive exactly g_fixed_iv as their IV.
std::expected<void, Fault> fixed_random(std::span<std::uint8_t> out) {
  std::copy(g_fixed_iv.begin(), g_fixed_iv.end(), out.begin());
  return {};
}

// A 7-byte password gives a 16-byte AES-128 key, and the 28-byte one a 32-byte AES-256 key, by the
// zero-fill rule tested below.
const Key kKey128 = normalize_key("hunter2");
const Key kKey256 = normalize_key("correct horse battery staple");

// ---------------------------------------------------------------- NIST SP 800-38A

struct KnownAnswer {
  // `name` becomes the instantiated test's suffix; key and ciphertext are hex strings.
  const char* name;
  const char* key;
  const char* ciphertext;
};

// Both rows share the IV and the 64-byte plaintext; only the key and the expected ciphertext
// differ.
const char* const kNistIv = "000102030405060708090a0b0c0d0e0f";
const char* const kNistPlaintext =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

class NistCbc : public testing::TestWithParam<KnownAnswer> {};

TEST_P(NistCbc, EncryptsTheVectorBlocksBeforeThePaddingBlock) {
  const Bytes key = from_hex(GetParam().key);
  const Bytes iv = from_hex(kNistIv);
  const Bytes plaintext = from_hex(kNistPlaintext);

  Encryptor encryptor(key, std::span<const std::uint8_t, kIvSize>(iv.data(), kIvSize));
  Bytes container;
  encryptor.update(plaintext, container);
  encryptor.finish(container);

  // The 64 bytes of vector data are block-aligned, so PKCS#7 adds a whole block: 16 + 64 + 16 = 96
  // bytes.
  ASSERT_EQ(container.size(), kIvSize + plaintext.size() + kBlockSize);
  EXPECT_EQ(to_hex(ByteView(container).first(kIvSize)), kNistIv);
  // The plaintext is four full blocks, so the first four ciphertext blocks must equal the row's
  // expected ciphertext exactly.
  EXPECT_EQ(to_hex(ByteView(container).subspan(kIvSize, plaintext.size())), GetParam().ciphertext);
  // The extra block is a full block of padding chained on the last vector block.
  EXPECT_EQ(raw_cbc(key, ByteView(container).subspan(kIvSize + 48, 16),
                    ByteView(container).last(16), false),
            Bytes(16, 0x10));
}

TEST_P(NistCbc, DecryptsTheVectorCiphertext) {
  const Bytes key = from_hex(GetParam().key);
  const Bytes iv = from_hex(kNistIv);
  const Bytes ciphertext = from_hex(GetParam().ciphertext);
  const Bytes plaintext = from_hex(kNistPlaintext);

  // The vector's last block is held back until the end; the three before it come out.
  Decryptor decryptor(key);
  Bytes out;
  // With no padding block, the Decryptor cannot tell that the fourth block is the last, so it
  // holds it back: 80 bytes go in and 48 come out.
  decryptor.update(concat(iv, ciphertext), out);
  EXPECT_EQ(to_hex(out), to_hex(ByteView(plaintext).first(48)));

  // With a padding block chained on, the whole vector decrypts.
  const Bytes padding_block = raw_cbc(key, ByteView(ciphertext).last(16), Bytes(16, 0x10), true);
  // CBC-encrypting a block of 0x10 bytes, chained on the vector's last ciphertext block, yields
  // exactly the block that encryption would have appended.
  auto decrypted = decrypt_data(concat(concat(iv, ciphertext), padding_block), key);
  ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
  EXPECT_EQ(to_hex(*decrypted), kNistPlaintext);
}

// The lambda turns each row's name into the instantiated test name, so a failure names the vector
// it came from.
INSTANTIATE_TEST_SUITE_P(
    Sp800_38A, NistCbc,
    testing::Values(KnownAnswer{"F_2_1_CbcAes128", "2b7e151628aed2a6abf7158809cf4f3c",
                                "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
                    KnownAnswer{
                        "F_2_5_CbcAes256",
                        "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// ---------------------------------------------------------------- key rule

TEST(NormalizeKey, FillsOrCutsThePasswordBytes) {
  struct Row {
    std::string password;
    std::string key_hex;
  };
  const std::string zeros16(32, '0');
  // Expected keys by password length. Under 16 bytes, the password is zero-filled to 16. From 16
  // through 32 bytes, it is zero-filled to 32. Longer passwords are cut to their first 32 bytes.
  // The 16-byte row shows the jump: it gets 16 zero bytes appended, not a 16-byte key.
  const Row rows[] = {
      {"", zeros16},
      {"abc", "616263" + std::string(26, '0')},
      {"abcdefghijklmno", "6162636465666768696a6b6c6d6e6f00"},
      {"abcdefghijklmnop", "6162636465666768696a6b6c6d6e6f70" + zeros16},
      {"abcdefghijklmnopqrstuvwxyz01234",
       "6162636465666768696a6b6c6d6e6f707172737475767778797a303132333400"},
      {"abcdefghijklmnopqrstuvwxyz012345",
       "6162636465666768696a6b6c6d6e6f707172737475767778797a303132333435"},
      {"abcdefghijklmnopqrstuvwxyz0123456",
       "6162636465666768696a6b6c6d6e6f707172737475767778797a303132333435"},
      // Eleven CJK characters are 33 bytes: cut in the middle of the last one.
      {"文件加密工具文件加密工",
       "e69687e4bbb6e58aa0e5af86e5b7a5e585b7e69687e4bbb6e58aa0e5af86e5b7"},
      // Five CJK characters are 15 bytes (AES-128); six are 18 (AES-256).
      {"文件加密工", "e69687e4bbb6e58aa0e5af86e5b7a500"},
      {"文件加密工具", "e69687e4bbb6e58aa0e5af86e5b7a5e585b7" + std::string(28, '0')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("password of " + std::to_string(row.password.size()) + " bytes");
    const Key key = normalize_key(row.password);
    EXPECT_EQ(to_hex(key.bytes()), row.key_hex);
    // The key's length follows from the row: 32 hex digits for AES-128, 64 for AES-256.
    EXPECT_EQ(key.size(), row.key_hex.size() / 2);
  }
}

TEST(NormalizeKey, PasswordsWithTheSameKeyOpenEachOthersContainers) {
  // Each pair normalizes to the same key. The first two share a 32-byte prefix and differ only
  // past the cut. In the others, the trailing NULs are what the zero fill adds anyway: 3 and 5
  // bytes both fill to 16, and 20 and 23 both fill to 32.
  const std::pair<std::string, std::string> pairs[] = {
      {std::string(32, 'x') + "tail one", std::string(32, 'x') + "another tail"},
      {"abc", std::string("abc\0\0", 5)},
      {std::string(20, 'k'), std::string(20, 'k') + std::string("\0\0\0", 3)},
  };
  const Bytes plaintext = from_text("same key, same plaintext");
  for (const auto& [first, second] : pairs) {
    auto container = encrypt_data(plaintext, normalize_key(first));
    ASSERT_TRUE(container.has_value());
    auto decrypted = decrypt_data(*container, normalize_key(second));
    ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
    EXPECT_EQ(*decrypted, plaintext);
  }
}

TEST(NormalizeKey, SixteenByteBoundaryChangesTheCipher) {
  // 15 bytes plus a NUL is 16 bytes: AES-256 with a different key, no longer interchangeable.
  const Bytes plaintext = from_text("boundary");
  // Fifteen bytes give a 16-byte AES-128 key. Adding a NUL makes 16 bytes, which give a 32-byte
  // key: its first 16 bytes are the same, but it selects AES-256.
  auto container = encrypt_data(plaintext, normalize_key(std::string(15, 'p')));
  ASSERT_TRUE(container.has_value());
  const Key other = normalize_key(std::string(15, 'p') + std::string(1, '\0'));
  EXPECT_EQ(other.size(), 32u);
  auto decrypted = decrypt_data(*container, other);
  // This passes whether decryption fails on padding or yields other bytes; only getting the
  // plaintext back fails it.
  EXPECT_FALSE(decrypted.has_value() && *decrypted == plaintext);
}

TEST(KeyContract, OtherLengthsAreProgrammingErrors) {
  const Bytes plaintext(5, 1);
  const Bytes container(48, 0);
  // Lengths 24, 0, 17 and 31 each abort with a message containing "16 or 32", whether passed as a
  // raw key, to the Key constructor or to check_container_tail.
  EXPECT_DEATH((void)encrypt_data(plaintext, Bytes(24, 1)), "16 or 32");
  EXPECT_DEATH((void)decrypt_data(container, Bytes(0)), "16 or 32");
  EXPECT_DEATH((void)Key(Bytes(17, 1)), "16 or 32");
  EXPECT_DEATH((void)check_container_tail(48, ByteView(container).last(32), Bytes(31, 1)),
               "16 or 32");
}

TEST(KeyContract, CopiesHoldTheSameBytes) {
  // The password is 16 bytes, so this is a 32-byte key; both copy construction and copy assignment
  // must keep all of its bytes.
  const Key original = normalize_key("copy me please!!");
  Key copy = original;
  EXPECT_EQ(to_hex(copy.bytes()), to_hex(original.bytes()));
  Key assigned;
  assigned = original;
  EXPECT_EQ(to_hex(assigned.bytes()), to_hex(original.bytes()));
}

// ---------------------------------------------------------------- container

TEST(Container, LengthIsIvPlusPaddedPlaintext) {
  // Expected size for n bytes: 16 for the IV plus n rounded up to the next multiple of 16, which
  // adds a whole block when n is already a multiple. So n = 15 gives 32, n = 16 gives 48, and n =
  // 70 gives 16 + 80 = 96.
  for (std::size_t n = 0; n <= 70; ++n) {
    auto container = encrypt_data(Bytes(n, 0x5A), kKey128);
    ASSERT_TRUE(container.has_value());
    EXPECT_EQ(container->size(), 32 + 16 * (n / 16)) << "plaintext of " << n << " bytes";
  }
}

TEST(Container, EmptyPlaintextIsOneBlockOfPaddingAndDecryptsToEmpty) {
  for (const Key* key : {&kKey128, &kKey256}) {
    auto container = encrypt_data({}, *key);
    ASSERT_TRUE(container.has_value());
    ASSERT_EQ(container->size(), 32u);
    // The one ciphertext block, decrypted with the stored IV as its chain value, is sixteen 0x10
    // bytes: a full padding block.
    EXPECT_EQ(raw_cbc(*key, ByteView(*container).first(16), ByteView(*container).last(16), false),
              Bytes(16, 0x10));
    auto decrypted = decrypt_data(*container, *key);
    ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
    EXPECT_TRUE(decrypted->empty());
  }
}

TEST(Container, RoundTripsAtBlockBoundaries) {
  std::mt19937_64 rng(7);
  for (const Key* key : {&kKey128, &kKey256}) {
    // The sizes sit on both sides of 16-byte boundaries, where padding switches from a partial
    // block to a whole one, plus some larger inputs.
    for (std::size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 255, 256, 4096, 100000}) {
      const Bytes plaintext = random_bytes(rng, n);
      auto container = encrypt_data(plaintext, *key);
      ASSERT_TRUE(container.has_value());
      auto decrypted = decrypt_data(*container, *key);
      ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
      EXPECT_EQ(*decrypted, plaintext) << "plaintext of " << n << " bytes";
    }
  }
}

TEST(Container, EveryEncryptionDrawsAFreshIv) {
  const Bytes plaintext = from_text("the same plaintext twice");
  auto first = encrypt_data(plaintext, kKey256);
  auto second = encrypt_data(plaintext, kKey256);
  ASSERT_TRUE(first.has_value() && second.has_value());
  // Both the IV prefix and the whole container differ, yet each container still decrypts. Equal
  // IVs would give equal containers for equal plaintexts.
  EXPECT_NE(to_hex(ByteView(*first).first(16)), to_hex(ByteView(*second).first(16)));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(decrypt_data(*first, kKey256).value(), plaintext);
  EXPECT_EQ(decrypt_data(*second, kKey256).value(), plaintext);
}

TEST(Container, InputsAreLeftUnchanged) {
  const Bytes plaintext = from_text("read only input buffer, 33 bytes");
  const Bytes plaintext_copy = plaintext;
  auto container = encrypt_data(plaintext, kKey128);
  ASSERT_TRUE(container.has_value());
  const Bytes container_copy = *container;
  (void)decrypt_data(*container, kKey128);
  // Neither call writes through the view it was given.
  EXPECT_EQ(plaintext, plaintext_copy);
  EXPECT_EQ(*container, container_copy);
}

TEST(Container, FlippedIvBitFlipsTheSameBitOfTheFirstBlock) {
  const Bytes plaintext = from_text("0123456789abcdef and a second block");
  auto container = encrypt_data(plaintext, kKey128);
  ASSERT_TRUE(container.has_value());
  // Bits 0, 13 and 127 hit the IV's first byte (mask 0x01), second byte (mask 0x20) and last byte
  // (mask 0x80). CBC XORs the IV into the first decrypted block only, so the same bit flips there
  // and the padding stays valid.
  for (std::size_t bit : {0, 13, 127}) {
    Bytes tampered = *container;
    tampered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    auto decrypted = decrypt_data(tampered, kKey128);
    ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
    Bytes expected = plaintext;
    expected[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_EQ(*decrypted, expected);
  }
}

TEST(Container, ChangedBlockGarblesItselfAndFlipsTheNext) {
  const Bytes plaintext(64, 'a');  // four blocks of data, one of padding
  auto container = encrypt_data(plaintext, kKey256);
  ASSERT_TRUE(container.has_value());
  Bytes tampered = *container;
  // Offset 35 is byte 3 of the second ciphertext block, which spans 32..47. That block decrypts to
  // garbage. Because it is XORed into the next block's decryption, byte 3 of the third plaintext
  // block flips by 0x40. The padding block is untouched, so decryption still succeeds.
  tampered[16 + 16 + 3] ^= 0x40;  // second ciphertext block
  auto decrypted = decrypt_data(tampered, kKey256);
  ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
  ASSERT_EQ(decrypted->size(), 64u);
  EXPECT_TRUE(std::equal(decrypted->begin(), decrypted->begin() + 16, plaintext.begin()));
  EXPECT_NE(Bytes(decrypted->begin() + 16, decrypted->begin() + 32), Bytes(16, 'a'));
  Bytes third(16, 'a');
  third[3] ^= 0x40;
  EXPECT_EQ(Bytes(decrypted->begin() + 32, decrypted->begin() + 48), third);
  EXPECT_EQ(Bytes(decrypted->begin() + 48, decrypted->end()), Bytes(16, 'a'));
}

TEST(Container, WrongPasswordFailsAlmostAlways) {
  const Bytes plaintext = from_text("a secret worth keeping");
  g_fixed_iv.fill(0x42);  // a fixed IV keeps the count of lucky keys the same on every run
  auto container = encrypt_data(plaintext, normalize_key("right password"), fixed_random);
  ASSERT_TRUE(container.has_value());
  int rejected = 0;
  const int tries = 1000;
  for (int i = 0; i < tries; ++i) {
    // Under a wrong key, the last decrypted block looks random, and its padding check decides the
    // outcome.
    auto decrypted = decrypt_data(*container, normalize_key("wrong " + std::to_string(i)));
    if (!decrypted) {
      EXPECT_EQ(decrypted.error(), kErrWrongKey);
      ++rejected;
    } else {
      EXPECT_NE(*decrypted, plaintext);  // the rare valid-looking padding: garbage
    }
  }
  // About one key in 256 ends in valid padding by chance.
  EXPECT_GE(rejected, tries * 97 / 100);
  // About one key in 256 passes by chance, mostly with a last byte of 0x01: near 4 of these 1000.
  // So at least 970 rejections leaves wide room. This upper bound needs at least one lucky key,
  // and the fixed IV and fixed passwords make that a property of the inputs, not of chance.
  EXPECT_LT(rejected, tries);
}

TEST(Container, FailingRandomSourceGivesNoContainer) {
  // encrypt_data and Encryptor::create both pass the random source's error through unchanged and
  // produce no result.
  auto container = encrypt_data(from_text("photo bytes"), kKey128, failing_random);
  ASSERT_FALSE(container.has_value());
  EXPECT_EQ(container.error(), kNoRandomness);
  auto encryptor = Encryptor::create(kKey256, failing_random);
  ASSERT_FALSE(encryptor.has_value());
  EXPECT_EQ(encryptor.error(), kNoRandomness);
}

TEST(Container, OsRandomFillsLargeBuffers) {
  // Each buffer is 1 MiB. A random byte is zero about one time in 256, near 4096 times here, so
  // the bound of 8192 zeros below leaves room while still catching a tail that was never filled.
  Bytes first(1 << 20), second(1 << 20);
  ASSERT_TRUE(os_random(first).has_value());
  ASSERT_TRUE(os_random(second).has_value());
  EXPECT_NE(first, second);
  // A buffer left mostly zero would show a short read that was not looped over.
  EXPECT_LT(std::count(first.begin(), first.end(), 0), (1 << 20) / 128);
}

TEST(Container, ConcurrentCallsAreIndependent) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &ok] {
      std::mt19937_64 rng(static_cast<std::uint64_t>(t));
      // Thread t uses a password of 9t bytes: 0 and 9 bytes give 16-byte keys, 18 and 27 give
      // 32-byte keys, so both cipher sizes run at once.
      const Key key = normalize_key(std::string(static_cast<std::size_t>(t * 9), 'k'));
      for (int i = 0; i < 50; ++i) {
        const Bytes plaintext = random_bytes(rng, rng() % 3000);
        auto container = encrypt_data(plaintext, key);
        // Any failure returns early and leaves ok[t] at 0, so the final comparison fails.
        if (!container) return;
        auto decrypted = decrypt_data(*container, key);
        if (!decrypted || *decrypted != plaintext) return;
      }
      // Each thread writes only its own element, and that element is read only after every join.
      ok[static_cast<std::size_t>(t)] = 1;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// ---------------------------------------------------------------- failures

TEST(DecryptFailures, EachConditionGivesItsText) {
  struct Row {
    const char* name;
    Bytes container;
    Code error;
  };
  const Key& key = kKey128;
  // Builds a 32-byte body of 0x41 that ends in `tail`, so the decrypted last block, and with it
  // the padding check, is chosen exactly.
  auto body_ending = [&](Bytes tail) {
    Bytes body(32, 0x41);
    std::copy(tail.begin(), tail.end(), body.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return container_with_body(key, body);
  };
  // Length rules are checked before padding. Under 16 bytes is too short. Exactly 16, an IV alone,
  // is empty. Any other length that is not a multiple of 16 is invalid.
  const Row rows[] = {
      {"empty", {}, kErrDataTooShort},
      {"one byte", Bytes(1, 0), kErrDataTooShort},
      {"fifteen bytes", Bytes(15, 0), kErrDataTooShort},
      {"iv only", Bytes(16, 0), kErrEmptyData},
      {"seventeen bytes", Bytes(17, 0), kErrInvalidLength},
      {"thirty-one bytes", Bytes(31, 0), kErrInvalidLength},
      {"thirty-three bytes", Bytes(33, 0), kErrInvalidLength},
      {"last byte zero", body_ending({0x00}), kErrWrongKey},
      {"last byte seventeen", body_ending({0x11}), kErrWrongKey},
      {"last byte 0xff", body_ending({0xFF}), kErrWrongKey},
      {"three not all three", body_ending({0x02, 0x03, 0x03}), kErrWrongKey},
      {"sixteen not all sixteen",
       body_ending(Bytes{0x0F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10}),
       kErrWrongKey},
  };
  // The padding rows fail as a wrong key. A last byte of 0, or one above 16, is never a pad
  // length, and a claimed length of 3 or 16 must be backed by that many equal bytes.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto decrypted = decrypt_data(row.container, key);
    ASSERT_FALSE(decrypted.has_value());
    EXPECT_EQ(decrypted.error(), row.error);
    // The tail is the last 32 bytes, or the whole container when it is shorter. The block before
    // the last acts as the last block's CBC chain value, so these two blocks are enough to judge
    // the padding.
    const ByteView tail =
        ByteView(row.container).last(std::min<std::size_t>(32, row.container.size()));
    auto checked = check_container_tail(row.container.size(), tail, key);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), row.error);
  }
}

TEST(DecryptFailures, ValidPaddingEdgesSucceed) {
  const Key& key = kKey256;
  // A last byte of 0x01 is the shortest valid padding: 32 decrypted bytes give 31.
  Bytes one_byte_padding(32, 0x41);
  one_byte_padding.back() = 0x01;
  auto decrypted = decrypt_data(container_with_body(key, one_byte_padding), key);
  ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
  EXPECT_EQ(*decrypted, Bytes(31, 0x41));

  // With all 32 bytes set to 0x10, only the last block is padding; the first block of 0x10 bytes
  // stays as data.
  Bytes full_block_padding(32, 0x10);
  decrypted = decrypt_data(container_with_body(key, full_block_padding), key);
  ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
  EXPECT_EQ(*decrypted, Bytes(16, 0x10));
}

TEST(Pkcs7, PadsToTheNextMultipleOfSixteen) {
  for (std::size_t n : {0, 1, 15, 16, 17, 32}) {
    const Bytes padded = pkcs7_pad(Bytes(n, 0x77));
    // The pad length is 16 - n % 16, from 1 to 16: n = 0 gets 16, n = 15 gets 1, and n = 16 gets a
    // whole 16.
    const std::size_t pad = 16 - n % 16;
    ASSERT_EQ(padded.size(), n + pad);
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(n)),
              Bytes(n, 0x77));
    EXPECT_EQ(Bytes(padded.begin() + static_cast<std::ptrdiff_t>(n), padded.end()),
              Bytes(pad, static_cast<std::uint8_t>(pad)));
    EXPECT_EQ(pkcs7_unpad(padded).value(), Bytes(n, 0x77));
  }
}

TEST(Pkcs7, UnpadRejectsWhatIsNotPadding) {
  struct Row {
    Bytes decrypted;
    Code error;
  };
  // Each row breaks one rule. Empty input has nothing to check. A pad length of zero is invalid. 5
  // is longer than the two bytes. 0x11 is over 16. A claimed 3 meets a 2.
  const Row rows[] = {
      {{}, kErrEmptyData},          {{0x00}, kErrWrongKey},
      {{0x05, 0x05}, kErrWrongKey},  // longer than the data
      {{0x01, 0x11}, kErrWrongKey}, {{0x03, 0x02, 0x03}, kErrWrongKey},
  };
  for (const Row& row : rows) {
    auto result = pkcs7_unpad(row.decrypted);
    ASSERT_FALSE(result.has_value()) << to_hex(row.decrypted);
    EXPECT_EQ(result.error(), row.error);
  }
  // Unpadding does not require a block-sized input: two bytes of 0x02 are all padding.
  EXPECT_EQ(pkcs7_unpad(Bytes{0x02, 0x02}).value(), Bytes{});
}

// ---------------------------------------------------------------- incremental and tail

// Splits `data` at random points, zero-length pieces included.
std::vector<ByteView> random_chunks(std::mt19937_64& rng, ByteView data) {
  std::vector<ByteView> chunks;
  std::size_t at = 0;
  while (at < data.size()) {
    // One choice in four gives a zero-length piece without advancing. The others cap a piece at
    // 17, 64 or 5000 bytes, and the random length below may itself be zero.
    const std::size_t choice = rng() % 4;
    const std::size_t limit = choice == 0 ? 0 : choice == 1 ? 17 : choice == 2 ? 64 : 5000;
    // Pieces never run past the end, so joined in order they are exactly `data`.
    const std::size_t n = std::min(data.size() - at, limit == 0 ? 0 : rng() % (limit + 1));
    chunks.push_back(data.subspan(at, n));
    at += n;
  }
  // Half the time, an empty piece follows the end as well.
  if (rng() % 2) chunks.push_back({});
  return chunks;
}

TEST(Incremental, EncryptorMatchesEncryptDataOnRandomChunkings) {
  std::mt19937_64 rng(2024);
  for (int round = 0; round < 300; ++round) {
    const Key& key = round % 2 ? kKey128 : kKey256;
    // The first 100 rounds use inputs under 80 bytes, where most pieces cross block edges; later
    // rounds reach 20000 bytes.
    const Bytes plaintext = random_bytes(rng, round < 100 ? rng() % 80 : rng() % 20000);
    const Bytes iv = random_bytes(rng, kIvSize);
    // encrypt_data draws its IV through fixed_random, so it uses the same IV the Encryptor is
    // given, and the two outputs must match byte for byte.
    std::copy(iv.begin(), iv.end(), g_fixed_iv.begin());

    auto whole = encrypt_data(plaintext, key, fixed_random);
    ASSERT_TRUE(whole.has_value());
    Encryptor encryptor(key, std::span<const std::uint8_t, kIvSize>(iv.data(), kIvSize));
    Bytes pieces;
    for (ByteView chunk : random_chunks(rng, plaintext)) encryptor.update(chunk, pieces);
    encryptor.finish(pieces);
    ASSERT_EQ(pieces, *whole) << "round " << round << ", " << plaintext.size() << " bytes";
  }
}

TEST(Incremental, DecryptorMatchesDecryptDataOnRandomChunkings) {
  std::mt19937_64 rng(99);
  for (int round = 0; round < 400; ++round) {
    const Key& key = round % 2 ? kKey128 : kKey256;
    Bytes container;
    // Rounds cycle through four kinds of container. Whatever decrypt_data returns, the Decryptor
    // must return as well, down to the same error code.
    switch (round % 4) {
      case 0:  // good
        container = encrypt_data(random_bytes(rng, rng() % 5000), key).value();
        break;
      case 1:  // tampered anywhere
        container = encrypt_data(random_bytes(rng, rng() % 200), key).value();
        // A flipped bit may leave the padding valid and change only the data, or it may break the
        // padding; either way, both paths must agree.
        container[rng() % container.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 2:  // wrong key
        container =
            encrypt_data(random_bytes(rng, rng() % 200), round % 8 ? kKey256 : kKey128).value();
        break;
      default:  // arbitrary bytes of any length
        // Random buffers of up to 69 bytes mostly land on the length errors: too short, empty, or
        // not a multiple of 16.
        container = random_bytes(rng, rng() % 70);
        break;
    }
    const auto whole = decrypt_data(container, key);
    Decryptor decryptor(key);
    Bytes pieces;
    for (ByteView chunk : random_chunks(rng, container)) decryptor.update(chunk, pieces);
    const auto finished = decryptor.finish(pieces);
    // finish reports success or failure just as decrypt_data does. On success, the bytes gathered
    // across update and finish equal the whole plaintext.
    ASSERT_EQ(finished.has_value(), whole.has_value()) << "round " << round;
    if (whole) {
      EXPECT_EQ(pieces, *whole) << "round " << round;
    } else {
      EXPECT_EQ(finished.error(), whole.error()) << "round " << round;
    }
  }
}

TEST(Incremental, DecryptorHoldsBackOnlyTheLastBlock) {
  const Bytes plaintext(100, 0x33);
  // 100 bytes pad to 112, so the container is the IV plus 7 blocks. update emits every block but
  // the last, 96 bytes. finish strips 12 bytes of padding and adds the final 4.
  auto container = encrypt_data(plaintext, kKey128);  // 16 + 112 bytes
  ASSERT_TRUE(container.has_value());
  Decryptor decryptor(kKey128);
  Bytes out;
  decryptor.update(*container, out);
  EXPECT_EQ(out, Bytes(96, 0x33));
  ASSERT_TRUE(decryptor.finish(out).has_value());
  EXPECT_EQ(out, plaintext);
}

TEST(Incremental, FinishWithoutUpdateStillWritesTheIv) {
  const Bytes iv = from_hex(kNistIv);
  Encryptor encryptor(kKey128, std::span<const std::uint8_t, kIvSize>(iv.data(), kIvSize));
  Bytes out;
  // finish alone emits the IV and one full padding block: 32 bytes that decrypt to nothing.
  encryptor.finish(out);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(to_hex(ByteView(out).first(16)), kNistIv);
  EXPECT_EQ(decrypt_data(out, kKey128).value(), Bytes{});
}

TEST(ContainerTail, AgreesWithDecryptData) {
  std::mt19937_64 rng(5);
  const Key other = normalize_key("not the password");
  for (int round = 0; round < 600; ++round) {
    const Key& key = round % 2 ? kKey128 : kKey256;
    Bytes container = encrypt_data(random_bytes(rng, rng() % 300), key).value();
    // round % 3 picks an intact container, one with a flipped bit, or the other key.
    const Key* used = &key;
    switch (round % 3) {
      case 1:
        container[rng() % container.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 2: used = &other; break;
      default: break;
    }
    // Every tenth round also cuts the container to a random length from 0 to its full size, to
    // reach the length errors.
    if (round % 10 == 9) container.resize(rng() % (container.size() + 1));
    const auto whole = decrypt_data(container, *used);
    const ByteView tail = ByteView(container).last(std::min<std::size_t>(32, container.size()));
    // check_container_tail returns no plaintext, so only success and the error code are compared.
    const auto checked = check_container_tail(container.size(), tail, *used);
    ASSERT_EQ(checked.has_value(), whole.has_value()) << "round " << round;
    if (!whole) {
      EXPECT_EQ(checked.error(), whole.error()) << "round " << round;
    }
  }
}

TEST(ContainerTail, LengthChecksComeBeforeTheTail) {
  // Only the last bytes are at hand; the size alone decides the length errors.
  const Bytes tail(32, 0);
  // (1u << 20 | 5) is 1048581 bytes, which is not a multiple of 16, so the invalid-length error
  // comes back without the tail being judged.
  EXPECT_EQ(check_container_tail(1u << 20 | 5, tail, kKey128).error(), kErrInvalidLength);
  // A size of 16 is an IV with nothing after it; a size of 7 is too short to hold even an IV.
  EXPECT_EQ(check_container_tail(16, ByteView(tail).first(16), kKey128).error(), kErrEmptyData);
  EXPECT_EQ(check_container_tail(7, ByteView(tail).first(7), kKey128).error(), kErrDataTooShort);
}

}  // namespace
}  // namespace sealdrop
