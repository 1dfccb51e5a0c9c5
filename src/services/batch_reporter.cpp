#include "services/batch_reporter.hpp"

#include "services/progress.hpp"

namespace sealdrop {

BatchEventNames batch_event_names(Direction direction) {
  switch (direction) {
    case Direction::encrypt:
      return {"encrypt-progress", "encrypt-bytes", "encrypt-stage"};
    case Direction::decrypt:
      return {"decrypt-progress", "decrypt-bytes", "decrypt-stage"};
  }
  return {};
}

BatchReporter::BatchReporter(Direction direction, EventSink* window, const std::atomic<bool>* stop,
                             Ticker& ticker)
    : names_(batch_event_names(direction)), window_(window), stop_(stop), ticker_(ticker) {}

void BatchReporter::starting(std::span<const std::string> input_paths) {
  total_ = input_paths.size();
  emit_starting(window_, names_.progress, total_);
  bytes_.emplace(window_, names_.bytes, total_input_bytes(input_paths), ticker_);
  bytes_->start();
}

void BatchReporter::processing(std::uint64_t current, std::string_view input_path) {
  emit_processing(window_, names_.progress, current, total_, input_path);
}

void BatchReporter::key_stage(std::uint64_t current, KeyStage stage) {
  emit_key_stage(window_, names_.stage, current, total_, stage);
}

void BatchReporter::complete() {
  if (bytes_) bytes_->finish();
  emit_complete(window_, names_.progress, total_);
}

}  // namespace sealdrop
