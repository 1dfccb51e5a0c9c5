#include "services/byte_progress.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace sealdrop {
namespace {

std::uint64_t readable_size(const std::string& path) {
  if (path.find('\0') != std::string::npos) return 0;  // names no file: the open fails
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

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

void ByteProgress::finish() {
  if (done_ == sent_) return;  // the last event already carries the final count
  ticker_.sleep_until(sent_at_ + kSpacing);
  send(ticker_.now());
}

void ByteProgress::send(Ticker::Clock::time_point now) {
  sent_ = done_;
  sent_at_ = now;
  if (window_ == nullptr) return;
  try {
    window_->emit(event_, Json{{"done_bytes", done_}, {"total_bytes", total_}});
  } catch (...) {
    // A lost count must not change the outcome of the batch.
  }
}

}  // namespace sealdrop
