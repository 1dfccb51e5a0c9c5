/*
 * Turns a finished BatchResult into what the command line prints: one quoted line per file, a
 * count summary, or the batch as compact JSON, plus the status for a signal. Cancelled files sit
 * among the failures in the result and are told apart by their outcome code.
 */
#include "cli/report.hpp"

#include "cli/i18n.hpp"
#include "cli/shell_quote.hpp"

namespace sealdrop::cli {

int interrupted_status(int signal_number) {
  return 128 + signal_number;
}

std::string result_lines(const BatchResult& batch) {
  std::string text;
  for (const FileResult& file : batch.results) {
    // A name may hold a line break or a terminal's escape: quoted, it can forge neither.
    const std::string input = shell_quoted(file.input_path);
    // Success wins over skipped. A file that is neither counts as a failure.
    text += file.success   ? "ok  " + input + " -> " + shell_quoted(file.output_path)
            : file.skipped ? "skip " + input + ": " + row_message(file)
                           : "fail " + input + ": " + row_message(file);
    text += '\n';
  }
  return text;
}

std::string summary_lines(const BatchResult& batch) {
  std::uint64_t cancelled = 0;
  for (const FileResult& file : batch.results) {
    // Only unsuccessful, unskipped files whose outcome is cancelled count. They are within
    // fail_count, so a fail_count of 3 with 1 cancelled reports 失败 2 after the 已取消 opening.
    if (!file.success && !file.skipped && file.outcome && *file.outcome == Code::cancelled) {
      ++cancelled;
    }
  }
  const std::uint64_t failed = batch.fail_count - cancelled;
  const auto counted = [](const char* words, std::uint64_t count) {
    return fill(words, {{"count", count_text(count)}});
  };
  std::string text;
  // A clean run gives just the total of successes, in the plural form trn picks for that count.
  if (cancelled == 0 && failed == 0 && batch.skip_count == 0) {
    text = counted(trn("全部成功: {count} 个文件", batch.success_count), batch.success_count);
  } else {
    text = cancelled > 0 ? counted(tr("已取消: 成功 {count} 个"), batch.success_count)
                         : counted(tr("完成: 成功 {count} 个"), batch.success_count);
    if (failed > 0) text += counted(tr(", 失败 {count} 个"), failed);
    if (batch.skip_count > 0) text += counted(tr(", 跳过 {count} 个"), batch.skip_count);
  }
  text += '\n';
  // Files a decryption left alone get a line of their own, after the counts line.
  if (batch.left_alone_count > 0) {
    text += counted(trn("跳过 {count} 个非 .enc 文件", batch.left_alone_count),
                    batch.left_alone_count) +
            "\n";
  }
  return text;
}

std::string result_json(const BatchResult& batch) {
  // The serialisation the host's answers use: compact, UTF-8 as it is, broken bytes
  // replaced.
  return Json(batch).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace sealdrop::cli
