// sealdrop-cli: encrypts and decrypts files from a terminal or a script.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cli/i18n.hpp"
#include "cli/jobs.hpp"
#include "cli/options.hpp"
#include "cli/password_source.hpp"
#include "cli/progress_line.hpp"
#include "cli/report.hpp"
#include "cli/shell_quote.hpp"
#include "platform/descriptor.hpp"
#include "platform/file_status.hpp"
#include "platform/interrupt_source.hpp"
#include "services/folder_scan.hpp"
#include "services/io_error.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::cli {
namespace {

// False when the text could not be written whole.
bool print(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

// Whether the folder the outputs go into is missing: told once, before any work. A folder
// that is there but cannot be entered is left to each file's own failure.
bool output_folder_missing(const RunJob& job) {
  if (!job.output_dir || job.writes_standard_output()) return false;
  const auto status = platform::status_of(*job.output_dir);
  if (!status) return status.error() == ENOENT || status.error() == ENOTDIR;
  return status->kind != platform::FileKind::folder;
}

// The first input that is a folder, when the run does not take folders: told once, before
// any work, as a usage error.
const std::string* folder_without_recursive(const RunJob& job) {
  // A stream refuses a folder at its opening, as it refuses any input it cannot read.
  if (job.recursive || job.writes_standard_output()) return nullptr;
  for (const std::string& input : job.inputs) {
    if (input == kStandardStream) continue;
    const auto status = platform::status_of(input);
    if (status && status->kind == platform::FileKind::folder) return &input;
  }
  return nullptr;
}

// Options that answer without running anything.
int answer(const CommandLine& command_line) {
  if (std::holds_alternative<ShowHelp>(command_line)) {
    print(stdout, help_text());
    return kExitSuccess;
  }
  if (std::holds_alternative<ShowVersion>(command_line)) {
    print(stdout, version_text());
    return kExitSuccess;
  }
  print(stderr, std::get<UsageError>(command_line).message + "\n" + usage_text());
  return kExitUsage;
}

int run(const RunJob& job) {
  if (const std::string* folder = folder_without_recursive(job)) {
    print(stderr, "sealdrop-cli: " + shell_quoted(*folder) + ": " + tr("是文件夹，请加 -r") + "\n" +
                      usage_text());
    return kExitUsage;
  }
  if (output_folder_missing(job)) {
    print(stderr, "sealdrop-cli: " +
                      fill(tr("输出文件夹不存在: {folder}"), {{"folder", *job.output_dir}}) + "\n");
    return kExitUsage;
  }
  // Refused before the password is asked: the run would walk into its own outputs.
  if (job.recursive && job.output_dir && !job.writes_standard_output()) {
    if (auto outside = check_output_outside(job.inputs, *job.output_dir); !outside) {
      print(stderr, "sealdrop-cli: " + coded_text(outside.error()) + "\n");
      return kExitUsage;
    }
  }
  platform::InterruptSource interrupts;
  const auto password = read_password(job.password, job.direction, interrupts.stop_flag());
  if (!password) {
    if (password.error().failure == PasswordFailure::interrupted) {
      return interrupted_status(interrupts.signal_number());
    }
    print(stderr, "sealdrop-cli: " + password.error().message + "\n");
    return kExitUsage;
  }

  std::optional<ProgressLine> progress;
  if (!job.quiet && platform::is_terminal(platform::kStandardError)) progress.emplace();
  BatchObserver* const observer = progress ? &*progress : nullptr;
  BatchResult batch;
  if (job.writes_standard_output()) {
    // Standard output carries the data: only a failure is told, on standard error.
    batch.add(run_to_standard_output(job, password->view(), observer, interrupts.stop_flag()));
    if (progress) progress->clear();
    if (batch.fail_count > 0) print(stderr, result_lines(batch));
  } else {
    auto ran = run_files(job, password->view(), observer, interrupts.stop_flag(),
                         progress ? &*progress : nullptr);
    if (progress) progress->clear();
    if (!ran) {
      print(stderr, "sealdrop-cli: " + coded_text(ran.error()) + "\n");
      return kExitUsage;
    }
    batch = std::move(*ran);
    std::string report = job.json ? result_json(batch) : result_lines(batch);
    if (job.recursive && !job.json) report += summary_lines(batch);
    if (!print(stdout, report)) {
      // The outputs are there, but the caller cannot tell which: the run failed.
      const int error = errno;
      print(stderr, "sealdrop-cli: " +
                        fill(tr("写入标准输出失败: {reason}"), {{"reason", io_error_text(error)}}) +
                        "\n" + report);
      if (interrupts.signal_number() == 0) return kExitFailure;
    }
  }

  if (interrupts.signal_number() != 0) return interrupted_status(interrupts.signal_number());
  return batch.fail_count == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace
}  // namespace sealdrop::cli

int main(int argc, char** argv) {
  using namespace sealdrop::cli;
  sealdrop::refuse_core_dumps();  // before any password is read
  // Before anything is opened: the report printed to "standard output" must never land
  // in a file the program opened on a closed descriptor's number.
  sealdrop::platform::occupy_closed_standard_descriptors();
  choose_language();
  const CommandLine command_line = parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (const auto* job = std::get_if<RunJob>(&command_line)) return run(*job);
  return answer(command_line);
}
