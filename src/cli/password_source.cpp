#include "cli/password_source.hpp"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "cli/fd_write.hpp"
#include "cli/i18n.hpp"
#include "cli/shell_quote.hpp"
#include "platform/console.hpp"
#include "platform/descriptor.hpp"
#include "services/io_error.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::cli {
namespace {

// Longer first lines are refused: the key takes 32 bytes, and the buffer never grows, so no
// copy of a password is left behind by a reallocation.
constexpr std::size_t kLongestLine = 4096;

constexpr const char* kEncryptPrompt = N_("请设置密码: ");
constexpr const char* kConfirmPrompt = N_("请再次输入密码: ");
constexpr const char* kDecryptPrompt = N_("请输入解密密码: ");
constexpr const char* kMismatch = N_("两次输入的密码不一致");

std::string_view empty_password_message(Direction direction) {
  return direction == Direction::encrypt ? tr("请设置加密密码") : tr("请输入解密密码");
}

PasswordError refused(std::string message) {
  return {PasswordFailure::refused, std::move(message)};
}

// A line being typed or read, on pages of its own that stay out of swap and core dumps;
// wiped when dropped.
class SecretLine {
 public:
  SecretLine() : bytes_(kLongestLine) {}
  SecretLine(const SecretLine&) = delete;
  SecretLine& operator=(const SecretLine&) = delete;

  bool full() const { return size_ == bytes_.capacity(); }
  void push_back(char byte) { bytes_.data()[size_++] = byte; }
  void pop_back() { bytes_.data()[--size_] = 0; }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  LockedBytes bytes_;
  std::size_t size_ = 0;
};

// Waits until `fd` has something to read. A signal that lands just before a blocking read
// would not wake it, so the stop flag is looked at every quarter second as well.
bool wait_readable(int fd, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop.load()) return false;
    const auto ready = platform::wait_readable(fd, 250);
    if ((ready && *ready) || (!ready && ready.error() != EINTR)) return true;  // read() tells which
  }
}

// One byte at a time up to the line end, so that nothing after the line is consumed: a
// descriptor may be shared with the data (standard input). `where` names the source in a
// failure.
std::expected<void, PasswordError> read_line(int fd, SecretLine& line, std::string_view where,
                                             const std::atomic<bool>& stop) {
  const PasswordError interrupted{PasswordFailure::interrupted, tr("已取消")};
  for (;;) {
    if (!wait_readable(fd, stop)) return std::unexpected(interrupted);
    std::uint8_t byte = 0;
    const auto count = platform::read_some(fd, std::span(&byte, 1));
    if (!count) {
      if (count.error() == EINTR || count.error() == EAGAIN) continue;
      return std::unexpected(refused(std::string(where) + ": " + io_error_text(count.error())));
    }
    if (*count == 0 || byte == '\n') break;
    if (line.full()) {
      return std::unexpected(refused(std::string(where) + ": " +
                                     fill(tr("the password line is longer than {count} bytes"),
                                          {{"count", count_text(kLongestLine)}})));
    }
    line.push_back(static_cast<char>(byte));
  }
  if (line.view().ends_with('\r')) line.pop_back();
  return {};
}

std::expected<void, PasswordError> ask(int tty, const char* prompt, SecretLine& line,
                                       const std::atomic<bool>& stop) {
  const platform::HiddenInput quiet(tty);
  if (!quiet.active()) {
    return std::unexpected(refused(fill(tr("the terminal cannot hide the password: {reason}"),
                                        {{"reason", io_error_text(quiet.error())}})));
  }
  write_all(tty, tr(prompt));
  auto read = read_line(tty, line, tr("the terminal"), stop);
  if (!read && read.error().failure == PasswordFailure::interrupted) write_all(tty, "\n");
  return read;
}

std::expected<Password, PasswordError> from_terminal(Direction direction,
                                                     const std::atomic<bool>& stop) {
  const auto tty = platform::open_terminal();
  if (!tty) {
    return std::unexpected(refused(
        tr("no terminal to ask the password on: give --password-file FILE or --password-fd N")));
  }
  SecretLine first;
  const bool encrypting = direction == Direction::encrypt;
  if (auto asked = ask(tty->get(), encrypting ? kEncryptPrompt : kDecryptPrompt, first, stop);
      !asked) {
    return std::unexpected(std::move(asked.error()));
  }
  if (encrypting && first.view().empty()) {
    return std::unexpected(refused(std::string(empty_password_message(direction))));
  }
  if (encrypting) {
    SecretLine second;
    if (auto asked = ask(tty->get(), kConfirmPrompt, second, stop); !asked) {
      return std::unexpected(std::move(asked.error()));
    }
    if (second.view() != first.view()) return std::unexpected(refused(tr(kMismatch)));
  }
  return Password(first.view());
}

std::expected<Password, PasswordError> from_descriptor(int fd, std::string_view where,
                                                       Direction direction,
                                                       const std::atomic<bool>& stop) {
  SecretLine line;
  if (auto read = read_line(fd, line, where, stop); !read) {
    return std::unexpected(std::move(read.error()));
  }
  // sealdrop never writes a container under the empty password, but reads one
  // that another writer made.
  if (direction == Direction::encrypt && line.view().empty()) {
    return std::unexpected(
        refused(std::string(where) + ": " + std::string(empty_password_message(direction))));
  }
  return Password(line.view());
}

}  // namespace

std::expected<Password, PasswordError> read_password(const PasswordSource& source,
                                                     Direction direction,
                                                     const std::atomic<bool>& stop) {
  if (const auto* file = std::get_if<PasswordFile>(&source)) {
    const std::string where = "--password-file " + shell_quoted(file->path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer where no signal can stop it;
    // the reading below waits for input itself, and looks at `stop` while it does.
    const auto fd = platform::open_for_reading(file->path, true);
    if (!fd) return std::unexpected(refused(where + ": " + io_error_text(fd.error())));
    return from_descriptor(fd->get(), where, direction, stop);
  }
  if (const auto* descriptor = std::get_if<PasswordFd>(&source)) {
    return from_descriptor(descriptor->fd, "--password-fd " + std::to_string(descriptor->fd),
                           direction, stop);
  }
  return from_terminal(direction, stop);
}

}  // namespace sealdrop::cli
