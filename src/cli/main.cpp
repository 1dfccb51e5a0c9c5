// sealdrop-cli: encrypts and decrypts files from a terminal or a script.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cli/interrupt.hpp"
#include "cli/jobs.hpp"
#include "cli/options.hpp"
#include "cli/password_source.hpp"
#include "cli/progress_line.hpp"
#include "cli/report.hpp"

namespace sealdrop::cli {
namespace {

void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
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
  InterruptWatch interrupts;
  const auto password = read_password(job.password, job.direction, interrupts.stop_flag());
  if (!password) {
    if (password.error().failure == PasswordFailure::interrupted) {
      return interrupted_status(interrupts.signal_number());
    }
    print(stderr, "sealdrop-cli: " + password.error().message + "\n");
    return kExitUsage;
  }

  std::optional<ProgressLine> progress;
  if (!job.quiet && ::isatty(STDERR_FILENO) == 1) progress.emplace(job.direction);
  EventSink* const sink = progress ? &*progress : nullptr;
  BatchResult batch;
  if (job.writes_standard_output()) {
    // Standard output carries the data: only a failure is told, on standard error.
    batch.add(run_to_standard_output(job, password->view(), sink, interrupts.stop_flag()));
    if (progress) progress->clear();
    if (batch.fail_count > 0) print(stderr, result_lines(batch));
  } else {
    batch = run_files(job, password->view(), sink, interrupts.stop_flag(),
                      progress ? &*progress : nullptr);
    if (progress) progress->clear();
    print(stdout, job.json ? result_json(batch) : result_lines(batch));
  }

  if (interrupts.signal_number() != 0) return interrupted_status(interrupts.signal_number());
  return batch.fail_count == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace
}  // namespace sealdrop::cli

int main(int argc, char** argv) {
  using namespace sealdrop::cli;
  const CommandLine command_line = parse_command_line(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (const auto* job = std::get_if<RunJob>(&command_line)) return run(*job);
  return answer(command_line);
}
