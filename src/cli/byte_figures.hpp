// The figures of a running batch as the window shows them under its progress bar: amount
// done, speed and time left ("1.2 GB / 4.0 GB · 350.0 MB/s · 剩余 8 秒"), worked out from
// the byte counts and the times they arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace sealdrop::cli {

// A byte count in 1024 steps, one decimal above bytes: "512 B", "1.5 KB", "4.0 GB".
std::string format_bytes(double bytes);
std::string format_speed(double bytes_per_second);
// Whole seconds, rounded up: "剩余 8 秒", "剩余 3 分 20 秒", "剩余 1 小时 5 分"; in English
// "8 s left", "3 min 20 s left", "1 h 5 min left".
std::string format_time_left(double seconds);

class ByteTrack {
 public:
  using Clock = std::chrono::steady_clock;

  // Samples older than this, measured from the newest, no longer count toward the speed.
  static constexpr Clock::duration kSpeedWindow = std::chrono::seconds(3);
  // Time left is not guessed before the batch has run this long.
  static constexpr Clock::duration kTimeLeftDelay = std::chrono::seconds(1);

  explicit ByteTrack(Clock::time_point started_at) : started_at_(started_at) {}

  // Keeps the newest sample that left the window as its start, so sparse counts still
  // give a speed.
  void add(Clock::time_point at, std::uint64_t done_bytes, std::uint64_t total_bytes);

  // Bytes per second over the samples kept, or none while it cannot be told.
  std::optional<double> speed() const;
  // The whole line; none before the first sample.
  std::optional<std::string> line() const;

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t done_bytes;
  };
  Clock::time_point started_at_;
  std::uint64_t total_bytes_ = 0;
  std::deque<Sample> samples_;
};

}  // namespace sealdrop::cli
