// The checks an input passes before any output: what the stream to standard
// output shares with the batch, over descriptors its caller opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.hpp"
#include "services/input_checks.hpp"
#include "test_support.hpp"
#include "utils/strong_format.hpp"

namespace sealdrop {
namespace {

using namespace test;

platform::UniqueFd open_path(const std::string& path) {
  return platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// A pipe already holding `bytes` and closed for writing: its reader sees them, then the end.
platform::UniqueFd pipe_holding(ByteView bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const platform::UniqueFd writing(ends[1]);
  if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pipe write failed");
  }
  return platform::UniqueFd(ends[0]);
}

std::string message_of(const StepError& error) {
  return batch_message(error, Direction::decrypt);
}

TEST(InputChecks, AnAdoptedInputRefusesAFolderAtOpenAndTakesFilesAndPipes) {
  TempDir dir;
  fs::create_directory(dir.path() / "a folder");
  write_file(dir.path() / "photo.enc", Bytes(48, 7));

  const auto folder = adopt_input(open_path(dir / "a folder"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().step, Step::open);
  EXPECT_EQ(message_of(folder.error()), "打开文件失败: Is a directory (os error 21)");

  const auto file = adopt_input(open_path(dir / "photo.enc"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->is_regular());
  EXPECT_EQ(file->size(), 48u);

  auto pipe = adopt_input(pipe_holding(bytes_of("abc")));
  ASSERT_TRUE(pipe);
  EXPECT_FALSE(pipe->is_regular());
  std::uint8_t read[8];
  EXPECT_EQ(::read(pipe->descriptor(), read, sizeof read), 3) << "the stream reads what it adopted";
}

// A regular file tells a refused container before a byte of plaintext goes out;
// a pipe can tell only at its end, so it passes whatever it holds.
TEST(InputChecks, AStreamInputIsRefusedBeforeAnyOutputOnlyWhereItIsAFile) {
  struct Case {
    std::string name;
    Bytes content;
    bool piped;
    std::optional<std::string> refusal;  // none: the stream may start
  };
  const Bytes plaintext = jpeg_content(1000);
  Bytes cut = container_of(plaintext, "pw");
  cut.resize(cut.size() - 5);
  Bytes strong_start(strong::kMagic.begin(), strong::kMagic.end());
  strong_start.push_back(strong::kVersion);
  strong_start.resize(200, 0x5a);
  const Case cases[] = {
      {"a sound container", container_of(plaintext, "pw"), false, std::nullopt},
      {"a wrong password", wrong_password_container(plaintext, "right", "pw"), false,
       "解密失败: 密钥错误或数据损坏"},
      {"cut inside a block", cut, false, "解密失败: Invalid ciphertext length"},
      {"empty", {}, false, "解密失败: Data too short"},
      {"a strong container", strong_start, false, "解密失败: 强加密的文件只能解密到文件夹"},
      {"a wrong password from a pipe", wrong_password_container(plaintext, "right", "pw"), true,
       std::nullopt},
      {"a strong container from a pipe (run_stream refuses it)", strong_start, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "in.enc", c.content);
    auto input = adopt_input(c.piped ? pipe_holding(c.content) : open_path(dir / "in.enc"));
    ASSERT_TRUE(input);
    const auto checked = check_stream_input(*input, "pw");
    if (!c.refusal) {
      EXPECT_TRUE(checked) << message_of(checked.error());
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().step, Step::cipher);
    EXPECT_EQ(message_of(checked.error()), *c.refusal);
  }
}

// A file cut short after its open: the stream cannot take back what it writes,
// so it fails to read now; the batch reads on and finds the change at the end.
TEST(InputChecks, AFileThatShrankSinceItsOpenFailsTheStreamAndIsLeftToTheBatch) {
  TempDir dir;
  const Bytes container = container_of(jpeg_content(1000), "pw");
  write_file(dir.path() / "in.enc", container);
  auto input = adopt_input(open_path(dir / "in.enc"));
  ASSERT_TRUE(input);
  fs::resize_file(dir.path() / "in.enc", container.size() - 16);

  const auto end = check_container_end(*input, normalize_key("pw"));
  ASSERT_TRUE(end) << message_of(end.error());
  EXPECT_FALSE(*end);

  const auto streamed = check_stream_input(*input, "pw");
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error().step, Step::read);
  EXPECT_EQ(message_of(streamed.error()), "读取文件失败: Input/output error (os error 5)");
}

}  // namespace
}  // namespace sealdrop
