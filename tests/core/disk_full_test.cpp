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

TEST_F(DiskFull, BatchFailsWithoutPartialFileAndKeepsTheEarlierOutput) {
  struct Case {
    Direction direction;
    std::string input;
    std::string output;   // as the failed row carries it
    std::string earlier;  // the output name, taken by a file from before
  };
  write_file(dir_ / "big.enc", container_of(Bytes(3 << 20, 0x80), "pw"));  // sniffs as "bin"
  const Case cases[] = {
      {Direction::encrypt, dir_ / "big.bin", disk_ + "/big.enc", disk_ + "/big.enc"},
      {Direction::decrypt, dir_ / "big.enc", "", disk_ + "/big.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<std::string> inputs{c.input};
    BatchReporter silent(nullptr);
    const BatchResult batch = run_batch(c.direction, inputs, disk_, "pw", silent);
    ASSERT_EQ(batch.fail_count, 1u);
    EXPECT_EQ(batch.results[0].message, "写入文件失败: No space left on device (os error 28)");
    EXPECT_EQ(batch.results[0].output_path, c.output);
    EXPECT_EQ(list_dir(disk_), (std::vector<std::string>{"big.bin", "big.enc"}));
    EXPECT_EQ(read_file(c.earlier), earlier_);
  }

  EXPECT_EQ(decrypt_one_file(dir_ / "big.enc", disk_ + "/big.enc", "pw").error(),
            "No space left on device (os error 28)");
  EXPECT_EQ(read_file(disk_ + "/big.bin"), earlier_);
  EXPECT_EQ(list_dir(disk_).size(), 2u);
}

}  // namespace
}  // namespace sealdrop
