// One stream between descriptors: what the command line runs for pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "services/stream_pump.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// Feeds `bytes` into a pipe from a thread of its own; the read end is `fd()`.
class PipeFeed {
 public:
  explicit PipeFeed(Bytes bytes) : bytes_(std::move(bytes)) {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early ends the feed, not the test
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_ = ends[0];
    writer_ = std::thread([this, fd = ends[1]] {
      std::size_t done = 0;
      while (done < bytes_.size()) {
        const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n <= 0) break;  // the reader went away
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~PipeFeed() {
    ::close(read_);
    writer_.join();
  }
  int fd() const { return read_; }

 private:
  Bytes bytes_;
  int read_ = -1;
  std::thread writer_;
};

struct Output {
  explicit Output(const TempDir& dir) : path(dir / "out") {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~Output() { ::close(fd); }
  std::string path;
  int fd;
};

TEST(Stream, EncryptsFromAPipeToAWholeContainerAndBack) {
  // Sizes around the block and the 1 MiB reading chunk; a pipe hands them out in pieces.
  for (const std::size_t size : {std::size_t{0}, std::size_t{17}, (std::size_t{3} << 20) + 5}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const Bytes plaintext = jpeg_content(size);
    {
      PipeFeed in(plaintext);
      Output sealed(dir);
      ASSERT_TRUE(run_stream(Direction::encrypt, in.fd(), sealed.fd, "pw"));
    }
    const Bytes container = read_file(dir / "out");
    EXPECT_EQ(container.size(), 32 + 16 * (size / 16));
    EXPECT_EQ(decrypt_data(container, normalize_key("pw")).value(), plaintext);

    PipeFeed back(container);
    Output restored(dir);
    ASSERT_TRUE(run_stream(Direction::decrypt, back.fd(), restored.fd, "pw"));
    EXPECT_EQ(read_file(restored.path), plaintext);
  }
}

// Decrypting to a stream cannot take back what it wrote: a refused container
// shows as the error at the end, with the cipher's own message, once every
// whole block before the last has gone out.
TEST(Stream, DecryptionRefusesAtTheEndWithTheCiphersMessage) {
  struct Case {
    std::string name;
    Bytes container;
    std::string message;
    std::size_t written;
  };
  const Bytes plaintext = jpeg_content((2 << 20) + 40);
  const Bytes wrong = wrong_password_container(plaintext, "pw", "wrong");
  Bytes cut = container_of(plaintext, "wrong");
  cut.resize(cut.size() - 5);
  const Case cases[] = {
      {"wrong password", wrong, "解密失败: 密钥错误或数据损坏", wrong.size() - 32},
      {"empty", {}, "解密失败: Data too short", 0},
      {"cut inside a block", cut, "解密失败: Invalid ciphertext length", cut.size() - 16 - 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PipeFeed in(c.container);
    Output restored(dir);
    const auto result = run_stream(Direction::decrypt, in.fd(), restored.fd, "wrong");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().step, Step::cipher);
    EXPECT_EQ(batch_message(result.error(), Direction::decrypt), c.message);
    EXPECT_EQ(fs::file_size(restored.path), c.written);
  }
}

TEST(Stream, AStopRequestEndsTheStreamAsCancelled) {
  TempDir dir;
  PipeFeed in(jpeg_content(3 << 20));
  Output sealed(dir);
  const std::atomic<bool> stop{true};
  const auto result = run_stream(Direction::encrypt, in.fd(), sealed.fd, "pw", {nullptr, &stop});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().step, Step::cancelled);
  EXPECT_EQ(batch_message(result.error(), Direction::encrypt), "已取消");
  EXPECT_EQ(fs::file_size(sealed.path), 0u);
}

}  // namespace
}  // namespace sealdrop
