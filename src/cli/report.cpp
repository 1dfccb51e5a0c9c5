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
    text += file.success   ? "ok  " + input + " -> " + shell_quoted(file.output_path)
            : file.skipped ? "skip " + input + ": " + row_message(file)
                           : "fail " + input + ": " + row_message(file);
    text += '\n';
  }
  return text;
}

std::string result_json(const BatchResult& batch) {
  // The serialisation the host's answers use: compact, UTF-8 as it is, broken bytes
  // replaced.
  return Json(batch).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace sealdrop::cli
