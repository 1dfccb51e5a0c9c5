#include "cli/conflict_prompt.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "cli/fd_write.hpp"
#include "cli/shell_quote.hpp"

namespace sealdrop::cli {
namespace {

// A typed answer is a letter; longer lines are read to their end and asked again.
constexpr std::size_t kLongestAnswer = 64;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

enum class LineEnd { line, end_of_input, stopped };

// One line from the terminal, without its end. A signal that lands just
// before poll() would not wake it, so the stop flag is looked at every
// quarter second as well.
LineEnd read_line(int fd, std::string& line, const BatchWatch& watch) {
  line.clear();
  for (;;) {
    if (watch.stopped()) return LineEnd::stopped;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 250);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    char byte = 0;
    const ssize_t count = ::read(fd, &byte, 1);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) return LineEnd::end_of_input;
    if (byte == '\n') return LineEnd::line;
    if (line.size() < kLongestAnswer) line.push_back(byte);
  }
}

}  // namespace

std::optional<ConflictAnswer> parse_conflict_answer(std::string_view line) {
  const std::string_view answer = trimmed(line);
  if (answer.empty() || answer == "n" || answer == "N") return ConflictAnswer{ConflictChoice::skip};
  if (answer == "y" || answer == "Y") return ConflictAnswer{ConflictChoice::replace};
  if (answer == "a" || answer == "A") return ConflictAnswer{ConflictChoice::replace, true};
  if (answer == "k" || answer == "K") return ConflictAnswer{ConflictChoice::keep_both};
  return std::nullopt;
}

std::unique_ptr<TerminalQuestion> TerminalQuestion::open(ProgressLine* progress) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return nullptr;
  return std::unique_ptr<TerminalQuestion>(new TerminalQuestion(tty, progress));
}

TerminalQuestion::~TerminalQuestion() {
  ::close(tty_);
}

std::optional<ConflictAnswer> TerminalQuestion::resolve(const std::string& path,
                                                        const BatchWatch& watch) {
  if (progress_ != nullptr) progress_->hold();
  std::optional<ConflictAnswer> answer;
  std::string line;
  for (;;) {
    // The name came from a file name: quoted, it cannot drive the terminal.
    write_all(tty_, shell_quoted(path) + " 已存在，替换吗？[y/N/a=全部替换/k=保留两者] ");
    const LineEnd end = read_line(tty_, line, watch);
    if (end == LineEnd::stopped) {
      write_all(tty_, "\n");
      break;
    }
    if (end == LineEnd::end_of_input) {
      write_all(tty_, "\n");
      answer = ConflictAnswer{ConflictChoice::skip};
      break;
    }
    if ((answer = parse_conflict_answer(line))) break;
  }
  if (progress_ != nullptr) progress_->release();
  return answer;
}

}  // namespace sealdrop::cli
