#include "cli/conflict_prompt.hpp"

#include <cerrno>
#include <cstdint>
#include <span>

#include "cli/fd_write.hpp"
#include "cli/i18n.hpp"
#include "cli/shell_quote.hpp"
#include "platform/descriptor.hpp"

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
    const auto ready = platform::wait_readable(fd, 250);
    if ((ready && !*ready) || (!ready && ready.error() == EINTR)) continue;
    std::uint8_t byte = 0;
    const auto count = platform::read_some(fd, std::span(&byte, 1));
    if (!count && (count.error() == EINTR || count.error() == EAGAIN)) continue;
    if (!count || *count == 0) return LineEnd::end_of_input;
    if (byte == '\n') return LineEnd::line;
    if (line.size() < kLongestAnswer) line.push_back(static_cast<char>(byte));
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
  auto tty = platform::open_terminal();
  if (!tty) return nullptr;
  return std::unique_ptr<TerminalQuestion>(new TerminalQuestion(std::move(*tty), progress));
}

std::optional<ConflictAnswer> TerminalQuestion::resolve(const std::string& path,
                                                        const BatchWatch& watch) {
  if (progress_ != nullptr) progress_->hold();
  std::optional<ConflictAnswer> answer;
  std::string line;
  for (;;) {
    // The name came from a file name: quoted, it cannot drive the terminal.
    write_all(tty_.get(), fill(tr("{name} 已存在，替换吗？[y/N/a=全部替换/k=保留两者] "),
                               {{"name", shell_quoted(path)}}));
    const LineEnd end = read_line(tty_.get(), line, watch);
    if (end == LineEnd::stopped) {
      write_all(tty_.get(), "\n");
      break;
    }
    if (end == LineEnd::end_of_input) {
      write_all(tty_.get(), "\n");
      answer = ConflictAnswer{ConflictChoice::skip};
      break;
    }
    if ((answer = parse_conflict_answer(line))) break;
  }
  if (progress_ != nullptr) progress_->release();
  return answer;
}

}  // namespace sealdrop::cli
