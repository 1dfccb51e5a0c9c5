// The command line's job on the batch engine: the files of a run, or its one stream.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "lib/invocation.hpp"
#include "services/records.hpp"

namespace sealdrop::cli {

// Runs the inputs of `job` as one batch into its output folder, or each beside its input,
// with the page's events going to `sink`; `stop` stops it as cancelling a batch does.
BatchResult run_files(const RunJob& job, std::string_view password, EventSink* sink,
                      const std::atomic<bool>& stop);

}  // namespace sealdrop::cli
