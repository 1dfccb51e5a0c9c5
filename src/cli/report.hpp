// What the command line prints once a batch has ended, and the status it exits with.
#pragma once

#include <string>

#include "services/records.hpp"

namespace sealdrop::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed or was cancelled
inline constexpr int kExitUsage = 2;    // bad arguments, no password: nothing was run

// 128 plus the signal, as a shell reports a process the signal ended: 130 for Ctrl-C.
int interrupted_status(int signal_number);

// One line per file, in the batch's order: "ok  INPUT -> OUTPUT", "skip INPUT: MESSAGE"
// or "fail INPUT: MESSAGE".
std::string result_lines(const BatchResult& batch);

// The batch's result exactly as the batch command answers it, on one line.
std::string result_json(const BatchResult& batch);

}  // namespace sealdrop::cli
