/*
 * Builds the payloads of the progress and stage events and hands them to the window's sink. Each
 * emit wraps both the building and the sending in one catch-all, so neither a failing Json
 * conversion nor a failing sink reaches the batch.
 */
#include "services/progress.hpp"

#include <string>

#include "services/paths.hpp"
#include "services/records.hpp"
#include "utils/catalog.hpp"

namespace sealdrop {
namespace {

// Payloads are built inside, so that no failure of either escapes.
template <typename MakePayload>
void emit(EventSink* window, std::string_view event, MakePayload make_payload) {
  // With no window, make_payload is never called, so no payload is built.
  if (window == nullptr) return;
  try {
    window->emit(event, make_payload());
  } catch (...) {
    // A lost progress event must not change the outcome of the batch.
  }
}

void emit(EventSink* window, std::string_view event, ProgressPayload payload) {
  // The payload is captured by reference, so its conversion to Json runs inside the try.
  emit(window, event, [&] { return Json(payload); });
}

}  // namespace

void emit_starting(EventSink* window, std::string_view event, std::uint64_t total) {
  // The starting event reports 0 of total, with the preparing text where a file name would go.
  emit(window, event, {0, total, text(Code::preparing), "starting"});
}

void emit_processing(EventSink* window, std::string_view event, std::uint64_t current,
                     std::uint64_t total, std::string_view input_path) {
  // Only the file name of the input is shown, found by the Windows rules path_file_name uses.
  emit(window, event, {current, total, path_file_name(input_path), "processing"});
}

void emit_complete(EventSink* window, std::string_view event, std::uint64_t total) {
  emit(window, event, {total, total, text(Code::complete), "complete"});
}

void emit_key_stage(EventSink* window, std::string_view event, std::uint64_t current,
                    std::uint64_t total, KeyStage stage) {
  emit(window, event, [&] {
    Json payload = Json::object();
    payload["current"] = current;
    payload["total"] = total;
    // Every stage other than deriving reports "data".
    payload["stage"] = stage == KeyStage::deriving ? "key" : "data";
    return payload;
  });
}

void emit_scan_stage(EventSink* window, std::string_view event, std::uint64_t files) {
  emit(window, event, [&] {
    Json payload = Json::object();
    payload["stage"] = "scan";
    payload["files"] = files;
    return payload;
  });
}

}  // namespace sealdrop
