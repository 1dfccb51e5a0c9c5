/*
 * Connects the command line to the batch engine. run_files turns the job's choice for outputs that
 * already exist into a ConflictRule, then hands the inputs to run_batch or, with recursive, to
 * run_folder_batch. run_to_standard_output sends its one input through run_stream to standard
 * output. It reports the starting, processing and complete events to a BatchReporter, as a batch
 * of one would. Both functions pass the stop flag to their reporter.
 */
#include "cli/jobs.hpp"

#include <expected>
#include <memory>
#include <span>

#include "cli/conflict_prompt.hpp"
#include "platform/descriptor.hpp"
#include "services/batch_engine.hpp"
#include "services/batch_reporter.hpp"
#include "services/input_checks.hpp"
#include "services/io_error.hpp"
#include "services/stream_pump.hpp"

namespace sealdrop::cli {
namespace {

// The stream's input: a file (a FIFO's writer waited for), or standard input
// as it is, through a descriptor of its own.
std::expected<InputFile, StepError> open_stream_input(const std::string& path) {
  auto fd = path == kStandardStream ? platform::duplicate(platform::kStandardInput)
                                    : platform::open_for_reading(path, false);
  // A failed open counts as the open step, with io_fault applied to the error.
  if (!fd) return std::unexpected(StepError{Step::open, io_fault(fd.error())});
  return adopt_input(std::move(*fd));
}

}  // namespace

std::expected<BatchResult, Coded> run_files(const RunJob& job, std::string_view password,
                                            BatchObserver* observer, const std::atomic<bool>& stop,
                                            ProgressLine* progress) {
  BatchReporter reporter(observer, &stop);
  ConflictRule rule;
  std::unique_ptr<TerminalQuestion> question;
  switch (job.on_existing) {
    case OnExisting::replace: rule.policy = ConflictPolicy::replace; break;
    case OnExisting::keep_both: rule.policy = ConflictPolicy::keep_both; break;
    case OnExisting::ask:
      question = TerminalQuestion::open(progress);
      // When no terminal question can be opened, the policy falls back to refuse, so an existing
      // output fails instead of waiting for an answer.
      rule.policy = question ? ConflictPolicy::ask : ConflictPolicy::refuse;
      // The resolver is a raw pointer into `question`, which lives until run_files returns and so
      // outlasts either batch call below.
      rule.resolver = question.get();
      break;
  }
  if (job.recursive) {
    return run_folder_batch(job.direction, job.inputs, job.output_dir.value_or(""), password,
                            reporter, job.format, 0, rule);
  }
  return run_batch(job.direction, job.inputs, job.output_dir.value_or(""), password, reporter,
                   job.format, 0, rule);
}

FileResult run_to_standard_output(const RunJob& job, std::string_view password,
                                  BatchObserver* observer, const std::atomic<bool>& stop) {
  // front() needs an input, and parse_command_line guarantees one: it refuses an empty input list
  // and more than one input with '-o -'.
  const std::string& input = job.inputs.front();
  BatchReporter reporter(observer, &stop);
  reporter.starting(std::span(job.inputs));
  reporter.processing(1, input);
  // Every return goes through here, so the observer gets complete() on success, on failure and on
  // cancellation alike.
  const auto finished = [&](FileResult row) {
    reporter.complete();
    return row;
  };
  // Checked before the open, so a stop that came earlier never reaches an open that may wait for a
  // FIFO's writer.
  if (reporter.stopped()) {
    return finished(
        FileResult::failed(input, "", StepError{Step::cancelled, Code::cancelled}, job.direction));
  }

  auto in = open_stream_input(input);
  // A default-built expected<void> holds success, so each following step runs only while the
  // previous ones succeeded, and the first failure is the one reported.
  std::expected<void, StepError> streamed;
  if (!in) streamed = std::unexpected(std::move(in.error()));
  // Only decryption calls check_stream_input, and it runs before run_stream writes anything to
  // standard output.
  if (streamed && job.direction == Direction::decrypt) streamed = check_stream_input(*in, password);
  if (streamed) {
    streamed = run_stream(job.direction, in->descriptor(), platform::kStandardOutput, password,
                          reporter.watch());
  }
  if (!streamed) {
    // A failed row has an empty output path.
    return finished(FileResult::failed(input, "", streamed.error(), job.direction));
  }
  const bool encrypting = job.direction == Direction::encrypt;
  // On success the row's output is "-", and decryption gets its own code, decrypted_stream.
  return finished(FileResult::succeeded(input, std::string(kStandardStream),
                                        encrypting ? Code::encrypted : Code::decrypted_stream));
}

}  // namespace sealdrop::cli
