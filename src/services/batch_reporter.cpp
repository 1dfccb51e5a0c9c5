/*
 * Passes a batch's events to an optional observer, swallowing anything an observer throws. Scan
 * counts are thinned by the ticker, starting() records the input total that later events repeat
 * and creates the byte progress, and complete() finishes that progress.
 */
#include "services/batch_reporter.hpp"

namespace sealdrop {
namespace {

// A lost event must not change the outcome of the batch.
template <typename Tell>
void tell(BatchObserver* observer, Tell event) noexcept {
  if (observer == nullptr) return;
  try {
    event(*observer);
  } catch (...) {
  }
}

}  // namespace

BatchReporter::BatchReporter(BatchObserver* observer, const std::atomic<bool>* stop, Ticker& ticker)
    : observer_(observer), stop_(stop), ticker_(ticker) {}

void BatchReporter::scanning(std::uint64_t files) {
  const auto now = ticker_.now();
  // The first count always goes out because no time is stored yet; later ones closer than kSpacing
  // to the last one told are dropped.
  if (scan_told_at_ && now - *scan_told_at_ < ByteProgress::kSpacing) return;
  scan_told_at_ = now;
  tell(observer_, [&](BatchObserver& o) { o.scanning(files); });
}

void BatchReporter::scanned(std::uint64_t files) {
  // The final count is told even when it comes within kSpacing of the last.
  scan_told_at_ = ticker_.now();
  tell(observer_, [&](BatchObserver& o) { o.scanning(files); });
}

void BatchReporter::starting(std::span<const std::string> input_paths) {
  total_ = input_paths.size();
  tell(observer_, [&](BatchObserver& o) { o.starting(total_); });
  // Made after the starting event, so the byte count of 0 follows it.
  bytes_.emplace(observer_, total_input_bytes(input_paths), ticker_);
  bytes_->start();
}

void BatchReporter::processing(std::uint64_t current, std::string_view input_path) {
  tell(observer_, [&](BatchObserver& o) { o.processing(current, total_, input_path); });
}

void BatchReporter::key_stage(std::uint64_t current, KeyStage stage) {
  tell(observer_, [&](BatchObserver& o) { o.key_stage(current, total_, stage); });
}

void BatchReporter::complete() {
  // Without an earlier starting() there is no byte progress, and only complete is told.
  if (bytes_) bytes_->finish();
  tell(observer_, [&](BatchObserver& o) { o.complete(total_); });
}

}  // namespace sealdrop
