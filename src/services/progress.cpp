#include "services/progress.hpp"

#include <string>

#include "services/paths.hpp"
#include "services/records.hpp"

namespace sealdrop {
namespace {

void emit(EventSink* window, std::string_view event, ProgressPayload payload) {
  if (window == nullptr) return;
  try {
    window->emit(event, Json(payload));
  } catch (...) {
    // A lost progress event must not change the outcome of the batch.
  }
}

}  // namespace

void emit_starting(EventSink* window, std::string_view event, std::uint64_t total) {
  emit(window, event, {0, total, "准备中...", "starting"});
}

void emit_processing(EventSink* window, std::string_view event, std::uint64_t current,
                     std::uint64_t total, std::string_view input_path) {
  emit(window, event, {current, total, path_file_name(input_path), "processing"});
}

void emit_complete(EventSink* window, std::string_view event, std::uint64_t total) {
  emit(window, event, {total, total, "完成", "complete"});
}

}  // namespace sealdrop
