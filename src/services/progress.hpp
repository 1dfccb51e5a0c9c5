// Progress events of a batch: "starting", one "processing" per input, "complete".
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/invocation.hpp"

namespace sealdrop {

inline constexpr std::string_view kEncryptProgress = "encrypt-progress";
inline constexpr std::string_view kDecryptProgress = "decrypt-progress";

// Emission is fire-and-forget: a missing window or a failing sink changes nothing.
void emit_starting(EventSink* window, std::string_view event, std::uint64_t total);
void emit_processing(EventSink* window, std::string_view event, std::uint64_t current,
                     std::uint64_t total, std::string_view input_path);
void emit_complete(EventSink* window, std::string_view event, std::uint64_t total);

}  // namespace sealdrop
