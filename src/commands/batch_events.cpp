/*
 * Turns a batch's observer calls into window events under the event names for the batch's
 * direction, chosen once at construction. Each method forwards to a shared emit helper, except
 * bytes, which builds its payload itself and checks for a null window on its own.
 */
#include "commands/batch_events.hpp"

#include "services/progress.hpp"

namespace sealdrop {

BatchEventNames batch_event_names(Direction direction) {
  switch (direction) {
    case Direction::encrypt: return {"encrypt-progress", "encrypt-bytes", "encrypt-stage"};
    case Direction::decrypt: return {"decrypt-progress", "decrypt-bytes", "decrypt-stage"};
  }
  // Reached only if the direction holds a value outside both cases; the names are then empty
  // views.
  return {};
}

void WindowBatchEvents::scanning(std::uint64_t files) {
  emit_scan_stage(window_, names_.stage, files);
}

void WindowBatchEvents::starting(std::uint64_t total) {
  emit_starting(window_, names_.progress, total);
}

void WindowBatchEvents::processing(std::uint64_t current, std::uint64_t total,
                                   std::string_view input_path) {
  emit_processing(window_, names_.progress, current, total, input_path);
}

void WindowBatchEvents::key_stage(std::uint64_t current, std::uint64_t total, KeyStage stage) {
  emit_key_stage(window_, names_.stage, current, total, stage);
}

void WindowBatchEvents::bytes(std::uint64_t done, std::uint64_t total) {
  // A null window sends nothing, as the constructor's contract allows.
  if (window_ == nullptr) return;
  window_->emit(names_.bytes, Json{{"done_bytes", done}, {"total_bytes", total}});
}

void WindowBatchEvents::complete(std::uint64_t total) {
  emit_complete(window_, names_.progress, total);
}

}  // namespace sealdrop
