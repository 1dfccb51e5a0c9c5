// The byte count of a running batch: events (BatchReporter names them) with
// {"done_bytes", "total_bytes"}, at most one per 100 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop {

// The sizes of the inputs as the batch starts: regular files the process may
// read count their size; missing, unreadable and other paths count 0.
std::uint64_t total_input_bytes(std::span<const std::string> input_paths);

// Where the events' spacing takes its time from; tests bring their own.
class Ticker {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Ticker() = default;
  virtual Clock::time_point now() = 0;
  virtual void sleep_until(Clock::time_point when) = 0;
};

Ticker& steady_ticker();

// Emits from the thread that counts. start() right after "starting", add() per
// chunk read, finish() just before "complete": the first event carries 0, the
// last the final count, and no two are closer than kSpacing. finish() waits
// out the rest of the spacing when the final count is not sent yet.
class ByteProgress {
 public:
  static constexpr Ticker::Clock::duration kSpacing = std::chrono::milliseconds(100);

  ByteProgress(EventSink* window, std::string_view event, std::uint64_t total,
               Ticker& ticker = steady_ticker())
      : window_(window), event_(event), total_(total), ticker_(ticker) {}
  ByteProgress(const ByteProgress&) = delete;
  ByteProgress& operator=(const ByteProgress&) = delete;

  void start() { send(ticker_.now()); }
  // Bytes past the total (a file that grew while read) are not counted.
  void add(std::uint64_t bytes) {
    const std::uint64_t counted = bytes < total_ - done_ ? bytes : total_ - done_;
    if (counted == 0) return;
    done_ += counted;
    const auto now = ticker_.now();
    if (now - sent_at_ >= kSpacing) send(now);
  }
  void finish();

  std::uint64_t done() const { return done_; }

 private:
  void send(Ticker::Clock::time_point now);

  EventSink* window_;
  std::string_view event_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t sent_ = 0;  // done_ as the last event carried it
  Ticker::Clock::time_point sent_at_{};
  Ticker& ticker_;
};

}  // namespace sealdrop
