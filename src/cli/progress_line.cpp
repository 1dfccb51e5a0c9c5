/*
 * Draws a running batch's progress as one line on standard error, or on whatever Terminal it is
 * given, overwriting that line in place. Each observer event reads the time, takes the mutex,
 * stores its part of the state (scan count, file counter and quoted name, byte figures) and calls
 * redraw. redraw draws only when the line is not held and either nothing is drawn or
 * kRedrawSpacing has passed. Widths come from a small UTF-8 decoder and a table of zero-width and
 * wide ranges, so fit_width cuts only between decoded code points.
 */
#include "cli/progress_line.hpp"

#include <cerrno>

#include "cli/fd_write.hpp"
#include "cli/i18n.hpp"
#include "cli/shell_quote.hpp"
#include "platform/descriptor.hpp"
#include "services/paths.hpp"

namespace sealdrop::cli {
namespace {

constexpr std::size_t kDefaultColumns = 80;

// The next code point of `text` from `at`, which it moves past; a broken sequence counts
// as one byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte alone sets the length and continuation bytes are not checked: C3 A9 ("é") has
  // 0xC3 >> 5 == 6, so it is two bytes.
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 1;
  // A sequence that runs past the end gives up one byte only and stands as U+FFFD, which
  // columns_of counts as one column.
  if (at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The mask keeps the lead's payload bits. For C3 A9 it is 0x7F >> 2 = 0x1F, giving 0x03, then
  // (0x03 << 6) | 0x29 = 0xE9.
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  at += length;
  return point;
}

std::size_t columns_of(char32_t point) {
  if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return 0;
  if ((point >= 0x300 && point <= 0x36F) || (point >= 0x200B && point <= 0x200F)) return 0;
  // 你 (U+4F60) falls in 0x2E80 to 0xA4CF and takes two columns.
  const bool wide =
      (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
      (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
      (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
      (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x1F300 && point <= 0x1F64F) ||
      (point >= 0x1F900 && point <= 0x1F9FF) || (point >= 0x20000 && point <= 0x3FFFD);
  return wide ? 2 : 1;
}

std::size_t stderr_columns() {
  // 80 columns whenever platform::terminal_columns gives no width for standard error.
  if (const auto columns = platform::terminal_columns(platform::kStandardError)) return *columns;
  return kDefaultColumns;
}

void write_stderr(std::string_view text) {
  write_all(platform::kStandardError, text);
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) width += columns_of(next_code_point(text, at));
  return width;
}

std::string fit_width(std::string_view text, std::size_t width) {
  if (display_width(text) <= width) return std::string(text);
  // With no column there is no room even for the ellipsis. At width 1 the result is "…" alone.
  if (width == 0) return {};
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    const std::size_t columns = columns_of(next_code_point(text, next));
    // width is at least 1 here, so width - 1 cannot wrap. fit_width("abcdef", 4) keeps "abc" (3
    // columns), because "d" would reach 4, and returns "abc…". A wide character that does not fit
    // leaves the result one column short.
    if (used + columns > width - 1) break;  // one column left for the ellipsis
    used += columns;
    at = next;
  }
  return std::string(text.substr(0, at)) + "…";
}

ProgressLine::ProgressLine()
    : ProgressLine(Terminal{write_stderr, stderr_columns, [] { return Clock::now(); }}) {}

ProgressLine::ProgressLine(Terminal terminal)
    : terminal_(std::move(terminal)), bytes_(terminal_.now()) {}

void ProgressLine::bytes(std::uint64_t done, std::uint64_t total) {
  // The time is read before the lock, so it is when the event came, not when the lock was won.
  const auto now = terminal_.now();
  std::lock_guard lock(mutex_);
  bytes_.add(now, done, total);
  // Standard input has no size to count against: no figures rather than "0 B / 0 B".
  has_bytes_ = total > 0;
  redraw(now);
}

void ProgressLine::scanning(std::uint64_t files) {
  const auto now = terminal_.now();
  std::lock_guard lock(mutex_);
  scanned_ = files;
  redraw(now);
}

void ProgressLine::processing(std::uint64_t current, std::uint64_t total,
                              std::string_view input_path) {
  const auto now = terminal_.now();
  std::lock_guard lock(mutex_);
  // Once a file starts, compose stops drawing the scan line and draws the counter line instead.
  scanned_.reset();
  current_ = current;
  total_ = total;
  // Quoted as the report quotes it: a control character in it would move the cursor.
  file_name_ = shell_quoted(path_file_name(input_path));
  redraw(now);
}

void ProgressLine::redraw(Clock::time_point now) {
  if (held_) return;
  // Events at 0, 40 and 120 ms draw at 0 and 120 only. After erase, drawn_ is false, so the next
  // event draws at once.
  if (!drawn_ || now - drawn_at_ >= kRedrawSpacing) draw(now);
}

void ProgressLine::clear() {
  std::lock_guard lock(mutex_);
  erase();
}

void ProgressLine::hold() {
  std::lock_guard lock(mutex_);
  erase();
  held_ = true;
}

void ProgressLine::release() {
  std::lock_guard lock(mutex_);
  // Draws nothing itself: the next event draws the line again.
  held_ = false;
}

void ProgressLine::erase() {
  if (!drawn_) return;
  terminal_.write("\r\x1b[K");
  drawn_ = false;
}

void ProgressLine::draw(Clock::time_point now) {
  // The last column stays free: writing into it makes some terminals wrap.
  const std::size_t columns = terminal_.columns();
  // On 80 columns the line is composed for 79. The "\x1b[K" clears whatever was left of a longer
  // previous line.
  terminal_.write("\r" + compose(columns > 1 ? columns - 1 : 1) + "\x1b[K");
  drawn_ = true;
  drawn_at_ = now;
}

std::string ProgressLine::compose(std::size_t columns) const {
  if (scanned_) {
    return fit_width(
        fill(trn("正在扫描… {count} 个文件", *scanned_), {{"count", grouped_count(*scanned_)}}),
        columns);
  }
  const std::string counter = "[" + count_text(current_) + "/" + count_text(total_) + "] ";
  const std::string figures = has_bytes_ ? "  " + bytes_.line().value_or("") : "";
  const std::size_t fixed = display_width(counter) + display_width(figures);
  if (fixed + display_width(file_name_) <= columns) return counter + file_name_ + figures;
  // The name gives way first, then the figures' end.
  if (fixed + 8 <= columns) return counter + fit_width(file_name_, columns - fixed) + figures;
  return fit_width(counter + file_name_ + figures, columns);
}

}  // namespace sealdrop::cli
