#include "commands/encrypt_cmd.hpp"

#include "commands/args.hpp"
#include "commands/batch_command.hpp"
#include "commands/guarded.hpp"
#include "services/encrypt.hpp"

namespace sealdrop::commands {

void batch_encrypt_files(Invocation& invocation) {
  run_batch_command(invocation, "batch_encrypt_files", {kEncryptProgress, kEncryptBytes},
                    encrypt_batch);
}

void encrypt_file(Invocation& invocation) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, "encrypt_file");
    auto input_path = args.string("inputPath");
    if (!input_path) return invocation.responder.reject(input_path.error());
    auto output_path = args.string("outputPath");
    if (!output_path) return invocation.responder.reject(output_path.error());
    auto password = args.password("key");
    if (!password) return invocation.responder.reject(password.error());

    auto encrypted = encrypt_one_file(*input_path, *output_path, password->view());
    if (!encrypted) return invocation.responder.reject(encrypted.error());
    invocation.responder.resolve(*encrypted);
  });
}

}  // namespace sealdrop::commands
