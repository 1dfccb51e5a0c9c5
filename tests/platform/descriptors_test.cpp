// Descriptors owned once: closed by their last owner, never by a moved-from one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/descriptor.hpp"
#include "platform/unique_fd.hpp"
#include "support/files.hpp"

namespace sealdrop::platform {
namespace {

// A descriptor counts as open while F_GETFD on it succeeds; once it is closed, fcntl fails and
// returns -1.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// Ownership passes from first to second to outer, so only outer's destruction at the end of the
// enclosing block may close raw.
TEST(UniqueFd, ClosesOnceWhereverItWasMoved) {
  int raw = -1;
  {
    UniqueFd outer;
    {
      UniqueFd first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      raw = first.get();
      ASSERT_TRUE(first.valid());
      UniqueFd second = std::move(first);
      EXPECT_FALSE(first.valid());
      outer = std::move(second);
    }
    // Here first and second have both been destroyed, and each was moved from, so raw must still
    // be open until outer goes.
    EXPECT_TRUE(is_open(raw)) << "a moved-from owner closed the descriptor";
  }
  EXPECT_FALSE(is_open(raw));
}

// reset() must close the descriptor it held before taking the new one; close() reports success and
// leaves the owner invalid.
TEST(UniqueFd, ResetAndCloseLetGoOfTheOldOne) {
  UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int first = fd.get();
  fd.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(is_open(first));
  const int second = fd.get();
  EXPECT_TRUE(fd.close());
  EXPECT_FALSE(is_open(second));
  EXPECT_FALSE(fd.valid());
}

TEST(Descriptors, ReadsWritesAndWaitsOnAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd reading(ends[0]);
  UniqueFd writing(ends[1]);

  // The outer result says whether the wait itself worked and the inner bool whether data is
  // waiting; nothing has been written yet, so it is false.
  const auto idle = wait_readable(reading.get(), 0);
  ASSERT_TRUE(idle);
  EXPECT_FALSE(*idle);

  ASSERT_TRUE(write_all(writing.get(), test::bytes_of("abc")));
  const auto ready = wait_readable(reading.get(), 0);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(*ready);
  std::array<std::uint8_t, 8> buffer{};
  // read_some returns how many bytes it read, here the 3 written, which is less than the buffer's
  // 8.
  const auto got = read_some(reading.get(), buffer);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 3u);

  ASSERT_TRUE(writing.close());
  // After the writing end closes, the reader gets 0 bytes rather than an error; an invalid
  // descriptor instead fails with the errno value, EBADF.
  const auto end = read_some(reading.get(), buffer);
  ASSERT_TRUE(end);
  EXPECT_EQ(*end, 0u) << "the end of the pipe reads as 0 bytes";
  const auto bad = read_some(-1, buffer);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), EBADF);
}

}  // namespace
}  // namespace sealdrop::platform
