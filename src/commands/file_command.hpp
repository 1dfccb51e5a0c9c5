// The shape both single-file commands share: decode `inputPath`, `outputPath`
// and `key` in that order, run the job (which may decode arguments of its
// own first), answer with its value or its error text.
// An output path with NUL in it is an argument error; an input path is the
// job's to refuse, as in a batch.
#pragma once

#include <optional>
#include <string_view>

#include "commands/args.hpp"
#include "commands/guarded.hpp"

namespace sealdrop {

template <typename Job>
void run_file_command(Invocation& invocation, std::string_view command, Job job) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, command);
    auto input_path = args.string("inputPath");
    if (!input_path) return invocation.responder.reject(input_path.error());
    auto output_path = args.path("outputPath");
    if (!output_path) return invocation.responder.reject(output_path.error());
    std::optional<decltype(job(args, *input_path, *output_path, std::string_view()))> result;
    {  // the password is wiped before the answer goes out, for whoever waits on it
      auto password = args.password("key");
      if (!password) return invocation.responder.reject(password.error());
      result = job(args, *input_path, *output_path, password->view());
    }
    if (!*result) return invocation.responder.reject(result->error());
    invocation.responder.resolve(Json(**result));
  });
}

}  // namespace sealdrop
