// A batch's events as its window receives them: JSON payloads under names
// that say the direction. The one place those names are spelled.
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/invocation.hpp"
#include "services/batch_observer.hpp"
#include "services/direction.hpp"

namespace sealdrop {

struct BatchEventNames {
  std::string_view progress;  // "encrypt-progress": starting, processing, complete
  std::string_view bytes;     // "encrypt-bytes": {done_bytes, total_bytes}
  std::string_view stage;     // "encrypt-stage": {current, total, stage: "key" / "data"},
                              // and {stage: "scan", files} while folders are walked
};

BatchEventNames batch_event_names(Direction direction);

class WindowBatchEvents final : public BatchObserver {
 public:
  // `window` may be null: nothing is sent.
  WindowBatchEvents(Direction direction, EventSink* window)
      : names_(batch_event_names(direction)), window_(window) {}

  void scanning(std::uint64_t files) override;
  void starting(std::uint64_t total) override;
  void processing(std::uint64_t current, std::uint64_t total, std::string_view input_path) override;
  void key_stage(std::uint64_t current, std::uint64_t total, KeyStage stage) override;
  void bytes(std::uint64_t done, std::uint64_t total) override;
  void complete(std::uint64_t total) override;

 private:
  BatchEventNames names_;
  EventSink* window_;
};

}  // namespace sealdrop
