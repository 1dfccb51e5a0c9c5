// What a running batch tells its window, and what it listens to: the
// "starting" / "processing" / "complete" events, the byte counts between them,
// the stages of a file whose key is derived, and the request to stop. It knows the events' names
// for each direction, so no one else spells them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
#include "services/batch_watch.hpp"
#include "services/byte_progress.hpp"
#include "services/direction.hpp"
#include "services/key_stage.hpp"

namespace sealdrop {

struct BatchEventNames {
  std::string_view progress;  // "encrypt-progress": starting, processing, complete
  std::string_view bytes;     // "encrypt-bytes": {done_bytes, total_bytes}
  std::string_view stage;     // "encrypt-stage": {current, total, stage: "key" / "data"}
};

BatchEventNames batch_event_names(Direction direction);

class BatchReporter {
 public:
  // `window` may be null (nothing is sent); so may `stop` (the batch runs to its end).
  // `stop` is read between chunks and must outlive the reporter.
  BatchReporter(Direction direction, EventSink* window, const std::atomic<bool>* stop = nullptr,
                Ticker& ticker = steady_ticker());
  BatchReporter(const BatchReporter&) = delete;
  BatchReporter& operator=(const BatchReporter&) = delete;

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

 private:
  BatchEventNames names_;
  EventSink* window_;
  const std::atomic<bool>* stop_;
  Ticker& ticker_;
  std::uint64_t total_ = 0;
  std::optional<ByteProgress> bytes_;
};

}  // namespace sealdrop
