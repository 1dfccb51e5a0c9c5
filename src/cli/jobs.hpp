// The command line's job on the batch engine: the files of a run, or its one stream.
#pragma once

#include <atomic>
#include <expected>
#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "cli/progress_line.hpp"
#include "services/batch_observer.hpp"
#include "services/records.hpp"

namespace sealdrop::cli {

// Runs the inputs of `job` as one batch into its output folder, or each beside its input,
// told to `observer` (may be null); `stop` stops it as cancelling a
// batch does. A file that was at an output's name before is settled as `job` says: asked
// on the terminal (while `progress`, if any, is held), or failed when there is none.
// With `job.recursive`, folders among the inputs are walked and mirrored; an output
// folder inside one of them refuses the run before any work (output_inside_selection).
std::expected<BatchResult, Coded> run_files(const RunJob& job, std::string_view password,
                                            BatchObserver* observer, const std::atomic<bool>& stop,
                                            ProgressLine* progress = nullptr);

// Runs the one input of `job` ("-": standard input) to standard output, with the same
// events as a batch of one. Its row has "-" as output path on success.
FileResult run_to_standard_output(const RunJob& job, std::string_view password,
                                  BatchObserver* observer, const std::atomic<bool>& stop);

}  // namespace sealdrop::cli
