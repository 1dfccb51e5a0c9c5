// What a running batch tells its observer, and what it listens to: "starting",
// one "processing" per input and "complete", the byte counts between them,
// the stages of a file whose key is derived, and the request to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/batch_observer.hpp"
#include "services/batch_watch.hpp"
#include "services/byte_progress.hpp"
#include "services/key_stage.hpp"

namespace sealdrop {

class BatchReporter {
 public:
  // `observer` may be null (no one is told); so may `stop` (the batch runs to its end).
  // `stop` is read between chunks and must outlive the reporter. An observer that
  // throws loses that event; the batch goes on.
  explicit BatchReporter(BatchObserver* observer, const std::atomic<bool>* stop = nullptr,
                         Ticker& ticker = steady_ticker());
  BatchReporter(const BatchReporter&) = delete;
  BatchReporter& operator=(const BatchReporter&) = delete;

  // While a selection's folders are walked: the files found so far, told no
  // more often than once per 100 ms.
  void scanning(std::uint64_t files);
  // The walk's whole count, always told.
  void scanned(std::uint64_t files);
  // "starting", then the first byte count (0 of the inputs' sizes as they are now).
  void starting(std::span<const std::string> input_paths);
  // Before the `current`-th input (from 1) is opened.
  void processing(std::uint64_t current, std::string_view input_path);
  // The last byte count, then "complete".
  void complete();
  // Around the key derivation of the `current`-th input, after its processing().
  void key_stage(std::uint64_t current, KeyStage stage);
  KeyStageSink key_stage_sink(std::uint64_t current) {
    return [this, current](KeyStage stage) { key_stage(current, stage); };
  }

  // What the file jobs follow between chunks. Safe to use from several threads.
  BatchWatch watch() { return BatchWatch{bytes_ ? &*bytes_ : nullptr, stop_}; }
  bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  const std::atomic<bool>* stop_flag() const { return stop_; }

 private:
  BatchObserver* observer_;
  const std::atomic<bool>* stop_;
  Ticker& ticker_;
  std::uint64_t total_ = 0;
  std::optional<ByteProgress> bytes_;
  std::optional<Ticker::Clock::time_point> scan_told_at_;
};

}  // namespace sealdrop
