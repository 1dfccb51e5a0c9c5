// The shape both batch commands share: decode, "starting", the job,
// "complete", answer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/args.hpp"
#include "commands/guarded.hpp"
#include "services/progress.hpp"
#include "services/records.hpp"

namespace sealdrop {

using BatchJob = BatchResult (*)(std::span<const std::string> input_paths,
                                 std::string_view output_dir, std::string_view password,
                                 EventSink* window);

inline void run_batch_command(Invocation& invocation, std::string_view command,
                              std::string_view event, BatchJob job) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, command);
    auto input_paths = args.string_list("inputPaths");
    if (!input_paths) return invocation.responder.reject(input_paths.error());
    auto output_dir = args.string("outputDir");
    if (!output_dir) return invocation.responder.reject(output_dir.error());
    auto password = args.password("key");
    if (!password) return invocation.responder.reject(password.error());

    EventSink* window = invocation.window.get();
    const auto total = input_paths->size();
    emit_starting(window, event, total);
    const BatchResult result = job(*input_paths, *output_dir, password->view(), window);
    emit_complete(window, event, total);
    invocation.responder.resolve(Json(result));
  });
}

}  // namespace sealdrop
