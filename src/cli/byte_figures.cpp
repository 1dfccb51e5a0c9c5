/*
 * Turns byte counts and their arrival times into the text under a batch's progress bar.
 * format_bytes picks a unit in 1024 steps and rounds halves up. ByteTrack keeps a sliding window
 * of (time, done bytes) samples and takes the speed from the oldest and newest of them. line()
 * joins done and total, the speed and, once the batch has run kTimeLeftDelay, the time left.
 */
#include "cli/byte_figures.hpp"

#include <array>
#include <cmath>

#include "cli/i18n.hpp"

namespace sealdrop::cli {
namespace {

constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};

// One decimal with halves going up, as the page's number formatting does (printf would
// round 1.25 to "1.2"). The product is exact: a double times 10 fits a long double.
std::string one_decimal(double value) {
  // Example: 1.25 gives floor(12.5 + 0.5) = 13 tenths, so whole is 1 and decimal is 3, printing
  // "1.3".
  const long double tenths = std::floor(static_cast<long double>(value) * 10.0L + 0.5L);
  const auto whole = static_cast<std::uint64_t>(tenths / 10.0L);
  const auto decimal = static_cast<unsigned>(tenths - static_cast<long double>(whole) * 10.0L);
  return count_text(whole) + "." + std::to_string(decimal);
}

double round_half_up(double value) {
  return std::floor(value + 0.5);
}

}  // namespace

std::string format_bytes(double bytes) {
  const double count = std::isfinite(bytes) && bytes > 0 ? bytes : 0;
  if (round_half_up(count) < 1024) {
    return count_text(static_cast<std::uint64_t>(round_half_up(count))) + " B";
  }
  double value = count / 1024;
  // Example: 1048575 bytes is 1023.999 KB, whose tenths round to 10240, so it steps up to 0.999 MB
  // and prints "1.0 MB" rather than "1024.0 KB"; TB is the last unit however large the value.
  std::size_t unit = 1;
  // Step up when rounding would print 1024.0 of the smaller unit.
  while (unit < kUnits.size() - 1 && round_half_up(value * 10) >= 1024 * 10) {
    value /= 1024;
    unit += 1;
  }
  return one_decimal(value) + " " + kUnits[unit];
}

std::string format_speed(double bytes_per_second) {
  return format_bytes(bytes_per_second) + "/s";
}

std::string format_time_left(double seconds) {
  // Rounded up, so 0.2 s shows as 1 s; a negative estimate shows as 0 s.
  const auto total = static_cast<std::uint64_t>(std::max(0.0, std::ceil(seconds)));
  const auto hours = total / 3600;
  const auto minutes = (total % 3600) / 60;
  const auto rest = total % 60;
  const std::string h = count_text(hours);
  const std::string m = count_text(minutes);
  const std::string s = count_text(rest);
  // At most two units show, and seconds never appear beside hours: 3725 s prints 1 h 2 min, and
  // 3605 s prints just 1 h.
  if (hours > 0) {
    return minutes > 0 ? fill(tr("剩余 {h} 小时 {m} 分"), {{"h", h}, {"m", m}})
                       : fill(tr("剩余 {h} 小时"), {{"h", h}});
  }
  if (minutes > 0) {
    return rest > 0 ? fill(tr("剩余 {m} 分 {s} 秒"), {{"m", m}, {"s", s}})
                    : fill(tr("剩余 {m} 分"), {{"m", m}});
  }
  return fill(tr("剩余 {s} 秒"), {{"s", s}});
}

void ByteTrack::add(Clock::time_point at, std::uint64_t done_bytes, std::uint64_t total_bytes) {
  total_bytes_ = total_bytes;
  samples_.push_back({at, done_bytes});
  // The front sample is dropped only while the second one is also outside the window. One older
  // sample therefore stays as the start, and sparse updates still give a speed.
  const auto window_start = at - kSpeedWindow;
  while (samples_.size() > 1 && samples_[1].at <= window_start) samples_.pop_front();
}

std::optional<double> ByteTrack::speed() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  if (seconds <= 0) return std::nullopt;
  // A done count that went down counts as zero progress instead of a wrapped unsigned difference.
  const double bytes = last.done_bytes > first.done_bytes
                           ? static_cast<double>(last.done_bytes - first.done_bytes)
                           : 0.0;
  return bytes / seconds;
}

std::optional<std::string> ByteTrack::line() const {
  if (samples_.empty()) return std::nullopt;
  const Sample& last = samples_.back();
  std::string text = format_bytes(static_cast<double>(last.done_bytes)) + " / " +
                     format_bytes(static_cast<double>(total_bytes_));
  if (const auto rate = speed()) {
    text += " · " + format_speed(*rate);
    const std::uint64_t remaining =
        total_bytes_ > last.done_bytes ? total_bytes_ - last.done_bytes : 0;
    if (*rate > 0 && remaining > 0 && last.at - started_at_ >= kTimeLeftDelay) {
      text += " · " + format_time_left(static_cast<double>(remaining) / *rate);
    }
  }
  return text;
}

}  // namespace sealdrop::cli
