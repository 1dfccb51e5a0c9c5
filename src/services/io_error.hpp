// The words for a failed file operation, as the user reads them after a prefix.
#pragma once

#include <string>
#include <string_view>

#include "utils/codes.hpp"

namespace sealdrop {

// Failures the process detects itself are named by their kind.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// The failure `error_code` (an errno value) stands for, with the system's own words.
Fault io_fault(int error_code);

// Its text: the system's message, then the code:
// "No such file or directory (os error 2)".
std::string io_error_text(int error_code);

}  // namespace sealdrop
