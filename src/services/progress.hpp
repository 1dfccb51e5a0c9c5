// The payloads of a batch's progress events: "starting", one "processing" per
// input, "complete"; and of its stage events around a file's key derivation.
// BatchReporter names the event.
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/invocation.hpp"
#include "services/key_stage.hpp"

namespace sealdrop {

// Emission is fire-and-forget: a missing window or a failing sink changes nothing.
void emit_starting(EventSink* window, std::string_view event, std::uint64_t total);
void emit_processing(EventSink* window, std::string_view event, std::uint64_t current,
                     std::uint64_t total, std::string_view input_path);
void emit_complete(EventSink* window, std::string_view event, std::uint64_t total);
// {"current", "total", "stage": "key" while the file's key is derived, then "data"}.
void emit_key_stage(EventSink* window, std::string_view event, std::uint64_t current,
                    std::uint64_t total, KeyStage stage);
// {"stage": "scan", "files": the files found so far} while a selection's folders are walked.
void emit_scan_stage(EventSink* window, std::string_view event, std::uint64_t files);

}  // namespace sealdrop
