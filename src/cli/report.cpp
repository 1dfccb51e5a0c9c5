#include "cli/report.hpp"

namespace sealdrop::cli {

int interrupted_status(int signal_number) {
  return 128 + signal_number;
}

std::string result_lines(const BatchResult& batch) {
  std::string text;
  for (const FileResult& file : batch.results) {
    text += file.success   ? "ok  " + file.input_path + " -> " + file.output_path
            : file.skipped ? "skip " + file.input_path + ": " + file.message
                           : "fail " + file.input_path + ": " + file.message;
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
