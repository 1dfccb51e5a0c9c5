// Outputs on a full disk: a small tmpfs mounted for the test.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "services/batch_engine.hpp"
#include "services/single_file.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

class DiskFull : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a 1 MiB tmpfs to fill up (" << std::strerror(errno)
                   << "); this test needs root or CAP_SYS_ADMIN";
    }
    mounted_ = true;
    // An output from before, which the failed write must leave as it was.
    write_file(disk_ + "/big.enc", earlier_);
    write_file(disk_ + "/big.bin", earlier_);
    write_file(dir_ / "big.bin", jpeg_content(3 << 20));
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  TempDir dir_;
  std::string disk_ = dir_ / "disk";
  bool mounted_ = false;
  Bytes earlier_ = bytes_of(std::string(100 * 1024, 'e'));
};

TEST_F(DiskFull, EncryptFailsWithoutPartialFileAndKeepsTheEarlierOutput) {
  const std::vector<std::string> inputs{dir_ / "big.bin"};
  BatchReporter silent(Direction::encrypt, nullptr);
  const BatchResult batch = run_batch(Direction::encrypt, inputs, disk_, "pw", silent);
  ASSERT_EQ(batch.fail_count, 1u);
  EXPECT_EQ(batch.results[0].message, "写入文件失败: No space left on device (os error 28)");
  EXPECT_EQ(batch.results[0].output_path, disk_ + "/big.enc");
  EXPECT_EQ(list_dir(disk_), (std::vector<std::string>{"big.bin", "big.enc"}));
  EXPECT_EQ(read_file(disk_ + "/big.enc"), earlier_);
}

TEST_F(DiskFull, DecryptFailsWithoutPartialFileAndKeepsTheEarlierOutput) {
  write_file(dir_ / "big.enc", container_of(Bytes(3 << 20, 0x80), "pw"));  // sniffs as "bin"
  const std::vector<std::string> inputs{dir_ / "big.enc"};
  BatchReporter silent(Direction::decrypt, nullptr);
  const BatchResult batch = run_batch(Direction::decrypt, inputs, disk_, "pw", silent);
  ASSERT_EQ(batch.fail_count, 1u);
  EXPECT_EQ(batch.results[0].message, "写入文件失败: No space left on device (os error 28)");
  EXPECT_EQ(batch.results[0].output_path, "");
  EXPECT_EQ(list_dir(disk_), (std::vector<std::string>{"big.bin", "big.enc"}));
  EXPECT_EQ(read_file(disk_ + "/big.bin"), earlier_);

  EXPECT_EQ(decrypt_one_file(dir_ / "big.enc", disk_ + "/big.enc", "pw").error(),
            "No space left on device (os error 28)");
  EXPECT_EQ(read_file(disk_ + "/big.bin"), earlier_);
  EXPECT_EQ(list_dir(disk_).size(), 2u);
}

}  // namespace
}  // namespace sealdrop
