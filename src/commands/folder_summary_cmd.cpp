/*
 * Validates a path argument, walks it with the folder scanner and answers with its counts of
 * files, bytes and folders.
 */
#include "commands/folder_summary_cmd.hpp"

#include "commands/args.hpp"
#include "commands/guarded.hpp"
#include "services/folder_scan.hpp"
#include "services/io_error.hpp"

namespace sealdrop::commands {

void folder_summary(Invocation& invocation) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, "folder_summary");
    const auto path = args.path("path");
    if (!path) return invocation.responder.reject(path.error());
    const auto summary = summarize_folder(*path);
    // A scan failure becomes an I/O fault tagged with the open step, so the page sees the system's
    // error as a failure to open.
    if (!summary) return invocation.responder.reject(io_fault(summary.error()), StepName::open);
    Json answer = Json::object();
    answer["files"] = summary->files;
    answer["bytes"] = summary->bytes;
    answer["folders"] = summary->folders;
    invocation.responder.resolve(std::move(answer));
  });
}

}  // namespace sealdrop::commands
