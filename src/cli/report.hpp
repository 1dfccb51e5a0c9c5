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
// or "fail INPUT: MESSAGE", the paths quoted as `ls` quotes names (shell_quoted).
std::string result_lines(const BatchResult& batch);

// The counts of a run that took folders, as the window sums a batch up:
// "全部成功: 3 个文件", or "完成: 成功 2 个, 失败 1 个, 跳过 1 个" ("已取消: ..." after a
// cancel, whose files are not counted as failures); then "跳过 n 个非 .enc 文件" when a
// decryption left files alone.
std::string summary_lines(const BatchResult& batch);

// The batch's result exactly as the batch command answers it, on one line.
std::string result_json(const BatchResult& batch);

}  // namespace sealdrop::cli
