// No copy of a password is left in freed memory by the runner's line reader or the message
// parser. This program replaces the global operator delete: while a check is armed, every
// block freed is searched for the secret before it goes back to malloc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/line_reader.hpp"
#include "bridge/message.hpp"
#include "utils/bytes.hpp"

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_copies_freed{0};
char g_secret[64] = {};  // a fixed buffer: looking for it allocates nothing
std::size_t g_secret_size = 0;

void inspect(void* block, std::size_t size) noexcept {
  if (!g_armed.load() || block == nullptr || g_secret_size == 0 || size < g_secret_size) return;
  if (memmem(block, size, g_secret, g_secret_size) != nullptr) ++g_copies_freed;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  inspect(block, block ? malloc_usable_size(block) : 0);
  std::free(block);
}
void operator delete(void* block, std::size_t size) noexcept {
  inspect(block, size);
  std::free(block);
}

namespace sealdrop {
namespace {

// Counts the copies of `secret` freed while it lives.
class FreedCopies {
 public:
  explicit FreedCopies(std::string_view secret) {
    std::memcpy(g_secret, secret.data(), secret.size());
    g_secret_size = secret.size();
    g_copies_freed = 0;
    g_armed = true;
  }
  ~FreedCopies() { g_armed = false; }
  int count() const { return g_copies_freed.load(); }
};

// Long enough to live on the heap; the first 16 bytes are what is looked for, so a freed
// prefix left by a string's growth counts too.
constexpr std::string_view kPassword = "correct-horse-battery-staple-0123456789-abcdefghij";
constexpr std::string_view kLookedFor = kPassword.substr(0, 16);

TEST(NoCopyLeft, LineReaderHandsLinesOverAndForgetsThem) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The password sits early in a line far longer than the reader's buffer, so the line
  // grows many times after it holds the password.
  std::string first = R"({"cmd":"aes_encrypt","args":{"key":")" + std::string(kPassword) +
                      R"(","data":[)" + std::string(300'000, '1') + "]}}\n";
  std::string second = std::string(kPassword) + "\n";
  std::thread writer([&] {
    for (const std::string* text : {&first, &second}) {
      for (std::size_t done = 0; done < text->size();) {
        const ssize_t wrote = write(fds[1], text->data() + done, text->size() - done);
        if (wrote <= 0) break;
        done += std::size_t(wrote);
      }
    }
    close(fds[1]);
  });

  std::string line;
  int freed = 0;
  {
    FreedCopies copies(kLookedFor);
    {
      LineReader reader(fds[0]);
      ASSERT_TRUE(reader.next(line));
      EXPECT_EQ(line.size(), first.size() - 1);
      const std::size_t head = first.find(kPassword) + kPassword.size();
      EXPECT_EQ(std::string_view(line).substr(0, head), std::string_view(first).substr(0, head));
      ASSERT_TRUE(reader.next(line));  // wipes the first line before taking the second
      EXPECT_EQ(line, kPassword);
      EXPECT_FALSE(reader.next(line));
      EXPECT_TRUE(line.empty());
    }
    secure_wipe(line);
    freed = copies.count();
  }
  writer.join();
  close(fds[0]);
  secure_wipe(first);
  secure_wipe(second);
  EXPECT_EQ(freed, 0);
}

TEST(NoCopyLeft, ParserLeavesNoDecodedStringBehind) {
  // The parser keeps the raw text of the last tokens in a buffer of its own that no caller
  // can reach (the programs wipe it when it is freed, see wipe_on_free.cpp; this program
  // replaces operator delete itself): one escaped character keeps that raw form apart from
  // the decoded password that this test looks for (the form a command reads and wipes).
  std::string escaped(kPassword);
  escaped.replace(3, 1, "\\u0072");  // 'r'
  std::string text = R"({"cmd":"encrypt_file","args":{"key":")" + escaped + R"("}})";
  Json parsed;
  int freed = 0;
  {
    FreedCopies copies(kLookedFor);
    auto result = parse_message(text);
    ASSERT_TRUE(result) << result.error();
    parsed = std::move(*result);
    freed = copies.count();
  }
  auto& key = parsed["args"]["key"].get_ref<std::string&>();
  EXPECT_EQ(key, kPassword);
  secure_wipe(key);
  secure_wipe(text);
  EXPECT_EQ(freed, 0);
}

}  // namespace
}  // namespace sealdrop
