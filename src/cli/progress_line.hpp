// The progress of a running batch as one line on a terminal, redrawn in place at most ten
// times a second: "[2/5] cat.jpg  1.2 GB / 4.0 GB · 350.0 MB/s · 剩余 8 秒".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/byte_figures.hpp"
#include "services/batch_observer.hpp"

namespace sealdrop::cli {

// The columns `text` takes on a terminal: two for wide (East Asian) characters, none for
// combining marks, one for the rest.
std::size_t display_width(std::string_view text);

// The start of `text` that fits `width` columns, ending in "…" when cut.
std::string fit_width(std::string_view text, std::size_t width);

class ProgressLine final : public BatchObserver {
 public:
  using Clock = ByteTrack::Clock;
  static constexpr Clock::duration kRedrawSpacing = std::chrono::milliseconds(100);

  struct Terminal {
    std::function<void(std::string_view)> write;
    std::function<std::size_t()> columns;
    std::function<Clock::time_point()> now;
  };

  // Draws on standard error.
  ProgressLine();
  explicit ProgressLine(Terminal terminal);

  // While folders are walked: "正在扫描… 12,345 个文件".
  void scanning(std::uint64_t files) override;
  // The file under way and the byte count; the other events draw nothing.
  void processing(std::uint64_t current, std::uint64_t total, std::string_view input_path) override;
  void bytes(std::uint64_t done, std::uint64_t total) override;
  // Erases the line, if one is drawn, so that other output starts on a clean line.
  void clear();
  // Erases the line and draws nothing until release(): a question is on the terminal.
  void hold();
  void release();

 private:
  // With the mutex held, once the state has taken the event that came `now`.
  void redraw(Clock::time_point now);
  void draw(Clock::time_point now);
  void erase();  // with the mutex held
  std::string compose(std::size_t columns) const;

  Terminal terminal_;
  std::mutex mutex_;
  ByteTrack bytes_;
  bool has_bytes_ = false;  // a byte count with a total to show
  std::uint64_t current_ = 0;
  std::uint64_t total_ = 0;
  std::string file_name_;
  std::optional<std::uint64_t> scanned_;  // files found, until the first file starts
  bool drawn_ = false;
  bool held_ = false;
  Clock::time_point drawn_at_{};
};

}  // namespace sealdrop::cli
