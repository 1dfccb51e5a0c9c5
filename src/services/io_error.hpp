// The words for a failed file operation, as the user reads them after a prefix.
#pragma once

#include <string>
#include <string_view>

namespace sealdrop {

// Failures the process detects itself are named by their kind.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// The system's message for `error_code` (an errno value), then the code:
// "No such file or directory (os error 2)".
std::string io_error_text(int error_code);

}  // namespace sealdrop
