#include "cli/password_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "cli/fd_write.hpp"
#include "cli/shell_quote.hpp"
#include "cli/terminal_guard.hpp"
#include "services/io_error.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::cli {
namespace {

// Longer first lines are refused: the key takes 32 bytes, and the buffer never grows, so no
// copy of a password is left behind by a reallocation.
constexpr std::size_t kLongestLine = 4096;

constexpr std::string_view kEncryptPrompt = "请设置密码: ";
constexpr std::string_view kConfirmPrompt = "请再次输入密码: ";
constexpr std::string_view kDecryptPrompt = "请输入解密密码: ";
constexpr std::string_view kMismatch = "两次输入的密码不一致";

std::string_view empty_password_message(Direction direction) {
  return direction == Direction::encrypt ? "请设置加密密码" : "请输入解密密码";
}

PasswordError refused(std::string message) {
  return {PasswordFailure::refused, std::move(message)};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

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
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 250);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // read() tells which
  }
}

// One byte at a time up to the line end, so that nothing after the line is consumed: a
// descriptor may be shared with the data (standard input). `where` names the source in a
// failure.
std::expected<void, PasswordError> read_line(int fd, SecretLine& line, std::string_view where,
                                             const std::atomic<bool>& stop) {
  const PasswordError interrupted{PasswordFailure::interrupted, "已取消"};
  for (;;) {
    if (!wait_readable(fd, stop)) return std::unexpected(interrupted);
    char byte = 0;
    const ssize_t count = ::read(fd, &byte, 1);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(refused(std::string(where) + ": " + io_error_text(errno)));
    }
    if (count == 0 || byte == '\n') break;
    if (line.full()) {
      return std::unexpected(refused(std::string(where) + ": the password line is longer than " +
                                     std::to_string(kLongestLine) + " bytes"));
    }
    line.push_back(byte);
  }
  if (line.view().ends_with('\r')) line.pop_back();
  return {};
}

// The terminal with echo off for as long as it lives; the typed line end is still shown. A
// signal that ends the program meanwhile turns echo back on first.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    guard_.emplace(fd_, saved_);
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  ~QuietTerminal() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
  std::optional<TerminalGuard> guard_;  // goes after the settings are back
};

std::expected<void, PasswordError> ask(int tty, std::string_view prompt, SecretLine& line,
                                       const std::atomic<bool>& stop) {
  QuietTerminal quiet(tty);
  if (!quiet.active()) {
    return std::unexpected(
        refused("the terminal cannot hide the password: " + io_error_text(errno)));
  }
  write_all(tty, prompt);
  auto read = read_line(tty, line, "the terminal", stop);
  if (!read && read.error().failure == PasswordFailure::interrupted) write_all(tty, "\n");
  return read;
}

std::expected<Password, PasswordError> from_terminal(Direction direction,
                                                     const std::atomic<bool>& stop) {
  const Descriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (tty.get() < 0) {
    return std::unexpected(refused(
        "no terminal to ask the password on: give --password-file FILE or --password-fd N"));
  }
  SecretLine first;
  const bool encrypting = direction == Direction::encrypt;
  if (auto asked = ask(tty.get(), encrypting ? kEncryptPrompt : kDecryptPrompt, first, stop);
      !asked) {
    return std::unexpected(std::move(asked.error()));
  }
  if (encrypting && first.view().empty()) {
    return std::unexpected(refused(std::string(empty_password_message(direction))));
  }
  if (encrypting) {
    SecretLine second;
    if (auto asked = ask(tty.get(), kConfirmPrompt, second, stop); !asked) {
      return std::unexpected(std::move(asked.error()));
    }
    if (second.view() != first.view()) return std::unexpected(refused(std::string(kMismatch)));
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
    const Descriptor fd(::open(file->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return std::unexpected(refused(where + ": " + io_error_text(errno)));
    return from_descriptor(fd.get(), where, direction, stop);
  }
  if (const auto* descriptor = std::get_if<PasswordFd>(&source)) {
    return from_descriptor(descriptor->fd, "--password-fd " + std::to_string(descriptor->fd),
                           direction, stop);
  }
  return from_terminal(direction, stop);
}

}  // namespace sealdrop::cli
