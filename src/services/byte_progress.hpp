// The byte count of a running batch, told to its observer at most once per 100 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "services/batch_observer.hpp"

namespace sealdrop {

// The size of an input as the batch starts: a regular file the process may
// read counts its size; missing, unreadable and other paths count 0.
std::uint64_t readable_size(const std::string& path);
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

// Tells from the thread that counts. start() right after "starting", add() per
// chunk read, finish() just before "complete": the first event carries 0, the
// last the final count, and no two are closer than kSpacing. finish() waits
// out the rest of the spacing when the final count is not sent yet.
//
// The files of a batch count from threads of their own. A count found due goes
// out from the thread that made it, in the order the counts were made; the
// others go on counting meanwhile unless one of them is due too.
class ByteProgress {
 public:
  static constexpr Ticker::Clock::duration kSpacing = std::chrono::milliseconds(100);

  // `observer` may be null: the bytes are counted all the same.
  ByteProgress(BatchObserver* observer, std::uint64_t total, Ticker& ticker = steady_ticker())
      : observer_(observer), total_(total), ticker_(ticker) {}
  ByteProgress(const ByteProgress&) = delete;
  ByteProgress& operator=(const ByteProgress&) = delete;

  // A count to send: holds the turn to send until it is sent.
  struct Due {
    std::unique_lock<std::mutex> turn;
    std::uint64_t done = 0;
  };

  void start();
  // Bytes past the total (a file that grew while read) are not counted.
  void add(std::uint64_t bytes) { send(count(bytes)); }
  // add() in two steps, for a caller with something to do between counting and sending.
  Due count(std::uint64_t bytes);
  void send(Due due);
  void finish();

  std::uint64_t done() const {
    std::lock_guard lock(counting_);
    return done_;
  }

 private:
  // With counting_ held: the count as it is now, with the turn to send it.
  Due due_now(Ticker::Clock::time_point now);

  BatchObserver* observer_;
  std::uint64_t total_;
  Ticker& ticker_;

  mutable std::mutex counting_;  // taken before sending_ when both are
  std::uint64_t done_ = 0;
  Ticker::Clock::time_point sent_at_{};  // when the last count was found due

  std::mutex sending_;
  bool started_ = false;
  std::uint64_t sent_ = 0;  // done_ as the last event carried it
};

}  // namespace sealdrop
