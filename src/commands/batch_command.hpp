// The shape both batch commands share: decode, "starting", the job,
// "complete", answer. While the job runs the batch can be stopped from its
// window (cancel_batches) and reports its byte count.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "commands/batch_registry.hpp"
#include "commands/guarded.hpp"
#include "services/batch_watch.hpp"
#include "services/byte_progress.hpp"
#include "services/progress.hpp"
#include "services/records.hpp"

namespace sealdrop {

using BatchJob = BatchResult (*)(std::span<const std::string> input_paths,
                                 std::string_view output_dir, std::string_view password,
                                 EventSink* window, BatchWatch watch);

struct BatchEvents {
  std::string_view progress;  // "encrypt-progress"
  std::string_view bytes;     // "encrypt-bytes"
};

inline void run_batch_command(Invocation& invocation, std::string_view command, BatchEvents events,
                              BatchJob job) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, command);
    auto input_paths = args.string_list("inputPaths");
    if (!input_paths) return invocation.responder.reject(input_paths.error());
    auto output_dir = args.path("outputDir");
    if (!output_dir) return invocation.responder.reject(output_dir.error());
    auto password = args.password("key");
    if (!password) return invocation.responder.reject(password.error());

    EventSink* window = invocation.window.get();
    const auto total = input_paths->size();
    // Stoppable from before "starting" until the job returns: a cancel after
    // that finds nothing left to stop.
    std::optional<BatchRegistry::Ticket> ticket(std::in_place, batch_registry(), window);
    emit_starting(window, events.progress, total);
    ByteProgress bytes(window, events.bytes, total_input_bytes(*input_paths));
    bytes.start();
    const BatchResult result = job(*input_paths, *output_dir, password->view(), window,
                                   BatchWatch{&bytes, &ticket->stop_flag()});
    ticket.reset();
    bytes.finish();
    emit_complete(window, events.progress, total);
    invocation.responder.resolve(Json(result));
  });
}

}  // namespace sealdrop
