// Containers checked against an independent implementation: the openssl
// command line, run on temporary files.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes_util.hpp"
#include "support/files.hpp"
#include "utils/aes_cbc.hpp"

extern char** environ;

namespace sealdrop {
namespace {

namespace fs = std::filesystem;
using test::concat;
using test::random_bytes;
using test::read_file;
using test::to_hex;
using test::write_file;

// Runs openssl with `args`; its exit status, or -1 when it could not run.
int run_openssl(std::vector<std::string> args) {
  // The executable goes first as argv[0], and posix_spawn takes argv[0] as the program path as it
  // stands, without a PATH search.
  args.insert(args.begin(), SEALDROP_OPENSSL_EXECUTABLE);
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must not change or be destroyed until the
  // child has been spawned. The vector ends with a null pointer, as exec requires.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A failed wait or a child killed by a signal gives -1, so only a real exit status can read as
  // success.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class OpensslInterop : public testing::TestWithParam<std::string> {
 protected:
  std::string cipher_name(const Key& key) const {
    // A 16-byte key selects AES-128, and every other key size selects AES-256.
    return key.size() == 16 ? "-aes-128-cbc" : "-aes-256-cbc";
  }

  test::TempDir temp_;
  // dir_ is a reference to temp_'s path, so it has to be declared after temp_, which is built
  // first.
  const fs::path& dir_ = temp_.path();
};

// Lengths around the 16-byte block: empty, one byte, one short of a block, exactly one block, one
// past a block, and one several megabytes long.
const std::size_t kLengths[] = {0, 1, 15, 16, 17, 3 * 1024 * 1024 + 5};

TEST_P(OpensslInterop, OpensslDecryptsOurContainers) {
  const Key key = normalize_key(GetParam());
  // Seeding from the password's size makes each instance's data repeatable. The other test adds
  // 1000 so the two streams differ.
  std::mt19937_64 rng(GetParam().size());
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("plaintext of " + std::to_string(n) + " bytes");
    const Bytes plaintext = random_bytes(rng, n);
    auto container = encrypt_data(plaintext, key);
    ASSERT_TRUE(container.has_value()) << container.error();
    // The container holds the IV followed by the ciphertext. Openssl gets the IV through -iv and
    // only the body as its input file.
    write_file(dir_ / "body", ByteView(*container).subspan(kIvSize));
    ASSERT_EQ(run_openssl({"enc", "-d", cipher_name(key), "-K", to_hex(key.bytes()), "-iv",
                           to_hex(ByteView(*container).first(kIvSize)), "-in",
                           (dir_ / "body").string(), "-out", (dir_ / "plain").string()}),
              0);
    EXPECT_TRUE(read_file(dir_ / "plain") == plaintext);
  }
}

TEST_P(OpensslInterop, WeDecryptOpensslOutput) {
  const Key key = normalize_key(GetParam());
  std::mt19937_64 rng(GetParam().size() + 1000);
  for (std::size_t n : kLengths) {
    SCOPED_TRACE("plaintext of " + std::to_string(n) + " bytes");
    const Bytes plaintext = random_bytes(rng, n);
    const Bytes iv = random_bytes(rng, kIvSize);
    write_file(dir_ / "plain", plaintext);
    ASSERT_EQ(
        run_openssl({"enc", "-e", cipher_name(key), "-K", to_hex(key.bytes()), "-iv", to_hex(iv),
                     "-in", (dir_ / "plain").string(), "-out", (dir_ / "body").string()}),
        0);
    const Bytes container = concat(iv, read_file(dir_ / "body"));
    // Padding always adds 1 to 16 bytes, and the IV adds 16 more. So n=0 gives 32 bytes, n=16
    // gives 48, and n=17 gives 48.
    EXPECT_EQ(container.size(), 32 + 16 * (n / 16));
    auto decrypted = decrypt_data(container, key);
    ASSERT_TRUE(decrypted.has_value()) << decrypted.error();
    EXPECT_TRUE(*decrypted == plaintext);
  }
}

INSTANTIATE_TEST_SUITE_P(Passwords, OpensslInterop,
                         testing::Values("", "hunter2", "exactly16bytes!!",
                                         "文件加密工具文件加密工"),
                         [](const auto& test_info) {
                           // Test names use the password's byte count, for example
                           // "password_of_0_bytes" for the empty password.
                           return "password_of_" + std::to_string(test_info.param.size()) +
                                  "_bytes";
                         });

}  // namespace
}  // namespace sealdrop
