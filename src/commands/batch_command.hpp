// The shape both batch commands share: decode, run the batch engine, answer.
// While the batch runs it can be stopped from its window (cancel_batches).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "commands/args.hpp"
#include "commands/batch_events.hpp"
#include "commands/batch_registry.hpp"
#include "commands/conflict_arg.hpp"
#include "commands/conflict_questions.hpp"
#include "commands/format_arg.hpp"
#include "commands/guarded.hpp"
#include "services/batch_engine.hpp"

namespace sealdrop {

inline void run_batch_command(Invocation& invocation, std::string_view command,
                              Direction direction) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, command);
    auto input_paths = args.string_list("inputPaths");
    if (!input_paths) return invocation.responder.reject(input_paths.error());
    auto output_dir = args.path("outputDir");
    if (!output_dir) return invocation.responder.reject(output_dir.error());
    // Folders among the inputs are walked only when the call asks for it.
    const auto recursive = args.boolean("recursive", false);
    if (!recursive) return invocation.responder.reject(recursive.error());

    std::optional<BatchResult> result;
    {  // the password is wiped before the answer goes out, for whoever waits on it
      auto password = args.password("key");
      if (!password) return invocation.responder.reject(password.error());
      // Decryption reads either container and takes no format.
      auto format = direction == Direction::encrypt
                        ? format_arg(args)
                        : std::expected<ContainerFormat, Coded>(ContainerFormat::compatible);
      if (!format) return invocation.responder.reject(format.error());
      const auto conflicts = conflicts_arg(args);
      if (!conflicts) return invocation.responder.reject(conflicts.error());
      EventSink* window = invocation.window.get();
      // Stoppable from before "starting" until the batch returns: a cancel after
      // that finds nothing left to stop.
      BatchRegistry::Ticket ticket(batch_registry(), window);
      WindowBatchEvents events(direction, window);
      BatchReporter reporter(&events, &ticket.stop_flag());
      std::optional<WindowResolver> resolver;
      if (window != nullptr) resolver.emplace(conflict_questions(), *window);
      const ConflictRule rule{*conflicts, resolver ? &*resolver : nullptr};
      if (!*recursive) {
        result = run_batch(direction, *input_paths, *output_dir, password->view(), reporter,
                           *format, 0, rule);
      } else {
        auto walked = run_folder_batch(direction, *input_paths, *output_dir, password->view(),
                                       reporter, *format, 0, rule);
        if (!walked) return invocation.responder.reject(walked.error());
        result = std::move(*walked);
      }
    }
    invocation.responder.resolve(Json(std::move(*result)));
  });
}

}  // namespace sealdrop
