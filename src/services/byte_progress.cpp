#include "services/byte_progress.hpp"

#include <thread>

#include "platform/file_status.hpp"

namespace sealdrop {

std::uint64_t readable_size(const std::string& path) {
  if (path.find('\0') != std::string::npos) return 0;  // names no file: the open fails
  const auto status = platform::status_of(path);
  if (!status || status->kind != platform::FileKind::regular) return 0;
  if (!platform::may_read(path)) return 0;
  return status->size;
}

namespace {

class SteadyTicker final : public Ticker {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleep_until(Clock::time_point when) override { std::this_thread::sleep_until(when); }
};

}  // namespace

std::uint64_t total_input_bytes(std::span<const std::string> input_paths) {
  std::uint64_t total = 0;
  for (const std::string& path : input_paths) total += readable_size(path);
  return total;
}

Ticker& steady_ticker() {
  // Never destroyed: batches on the pool's workers may outlive the exit of main.
  static Ticker* const ticker = new SteadyTicker;
  return *ticker;
}

ByteProgress::Due ByteProgress::due_now(Ticker::Clock::time_point now) {
  sent_at_ = now;
  return Due{std::unique_lock(sending_), done_};
}

void ByteProgress::start() {
  Due due;
  {
    std::lock_guard lock(counting_);
    due = due_now(ticker_.now());
  }
  send(std::move(due));
}

ByteProgress::Due ByteProgress::count(std::uint64_t bytes) {
  std::lock_guard lock(counting_);
  const std::uint64_t counted = bytes < total_ - done_ ? bytes : total_ - done_;
  if (counted == 0) return {};
  done_ += counted;
  const auto now = ticker_.now();
  if (now - sent_at_ < kSpacing) return {};
  return due_now(now);
}

// Called once every file is done: nothing counts or sends meanwhile.
void ByteProgress::finish() {
  Ticker::Clock::time_point sent_at;
  {
    std::lock_guard counting(counting_);
    std::lock_guard sending(sending_);
    if (started_ && done_ == sent_) return;  // the last event already carries the final count
    sent_at = sent_at_;
  }
  ticker_.sleep_until(sent_at + kSpacing);
  Due due;
  {
    std::lock_guard lock(counting_);
    due = due_now(ticker_.now());
  }
  send(std::move(due));
}

void ByteProgress::send(Due due) {
  if (!due.turn.owns_lock()) return;
  started_ = true;
  sent_ = due.done;
  if (observer_ == nullptr) return;
  try {
    observer_->bytes(due.done, total_);
  } catch (...) {
    // A lost count must not change the outcome of the batch.
  }
}

}  // namespace sealdrop
