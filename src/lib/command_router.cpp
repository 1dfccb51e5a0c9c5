/*
 * Dispatches each page call by name. File commands move onto the shared task pool, while the byte
 * commands run on the calling thread; both go through answer_after_scrubbing, which holds the
 * command's answer until password traces on the stack are scrubbed, then forwards it to the
 * original responder. Cancel and conflict answers run directly.
 */
#include "lib/command_router.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "commands/bytes_cmd.hpp"
#include "commands/cancel_cmd.hpp"
#include "commands/conflict_cmd.hpp"
#include "commands/decrypt_cmd.hpp"
#include "commands/encrypt_cmd.hpp"
#include "commands/folder_summary_cmd.hpp"
#include "lib/task_pool.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop {
namespace {

// Runs `command` on `call` and then answers with what it answered, once the stack below has
// been scrubbed: the frames the command has left may still hold the password.
template <typename Command>
void answer_after_scrubbing(Invocation& call, Command command) {
  // The answer is captured whole so it can be sent after the scrub.
  struct Answer {
    bool ok;
    Json value;
    Json error;
  };
  std::optional<Answer> answer;
  {
    // The held call takes the arguments and a responder that only records into answer; the
    // original responder is kept for the real reply.
    Invocation held{call.command, std::move(call.args), call.window,
                    Responder([&answer](bool ok, Json value, Json error) {
                      answer.emplace(Answer{ok, std::move(value), std::move(error)});
                    })};
    command(held);
  }  // a command that dropped its call has rejected it by now
  scrub_password_traces();
  call.responder.answer(answer->ok, std::move(answer->value), std::move(answer->error));
}

using FileCommand = void (*)(Invocation&);

void start_file_command(Invocation& invocation, FileCommand command) {
  // The invocation is moved into the task, so the call is answered from a worker and the caller's
  // copy is left moved-from.
  shared_task_pool().submit(
      [call = std::move(invocation), command]() mutable { answer_after_scrubbing(call, command); });
}

}  // namespace

bool CommandRouter::handle(Invocation& invocation) {
  const std::string_view name = invocation.command;
  if (name == "batch_encrypt_files") {
    start_file_command(invocation, commands::batch_encrypt_files);
  } else if (name == "batch_decrypt_files") {
    start_file_command(invocation, commands::batch_decrypt_files);
  } else if (name == "encrypt_file") {
    start_file_command(invocation, commands::encrypt_file);
  } else if (name == "decrypt_file") {
    start_file_command(invocation, commands::decrypt_file);
  } else if (name == "folder_summary") {
    start_file_command(invocation, commands::folder_summary);
  } else if (name == "aes_encrypt") {
    Invocation call = std::move(invocation);
    answer_after_scrubbing(call, commands::aes_encrypt);
  } else if (name == "aes_decrypt") {
    Invocation call = std::move(invocation);
    answer_after_scrubbing(call, commands::aes_decrypt);
  } else if (name == "cancel_batches") {
    // Runs at once on the calling thread with no scrub; neither this call nor resolve_conflict
    // reads a password.
    Invocation call = std::move(invocation);
    commands::cancel_batches(call);
  } else if (name == "resolve_conflict") {
    Invocation call = std::move(invocation);
    commands::resolve_conflict(call);
  } else {
    // Unknown names return false with the invocation left unmoved.
    return false;
  }
  return true;
}

}  // namespace sealdrop
