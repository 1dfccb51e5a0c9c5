// The payloads of a batch's progress events: "starting", one "processing" per
// input, "complete". BatchReporter names the event.
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop {

// Emission is fire-and-forget: a missing window or a failing sink changes nothing.
void emit_starting(EventSink* window, std::string_view event, std::uint64_t total);
void emit_processing(EventSink* window, std::string_view event, std::uint64_t current,
                     std::uint64_t total, std::string_view input_path);
void emit_complete(EventSink* window, std::string_view event, std::uint64_t total);

}  // namespace sealdrop
