#include "commands/decrypt_cmd.hpp"

#include "commands/args.hpp"
#include "commands/batch_command.hpp"
#include "commands/guarded.hpp"
#include "services/decrypt.hpp"

namespace sealdrop::commands {

void batch_decrypt_files(Invocation& invocation) {
  run_batch_command(invocation, "batch_decrypt_files", {kDecryptProgress, kDecryptBytes},
                    decrypt_batch);
}

void decrypt_file(Invocation& invocation) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, "decrypt_file");
    auto input_path = args.string("inputPath");
    if (!input_path) return invocation.responder.reject(input_path.error());
    auto output_path = args.string("outputPath");
    if (!output_path) return invocation.responder.reject(output_path.error());
    auto password = args.password("key");
    if (!password) return invocation.responder.reject(password.error());

    auto decrypted = decrypt_one_file(*input_path, *output_path, password->view());
    if (!decrypted) return invocation.responder.reject(decrypted.error());
    invocation.responder.resolve(Json(*decrypted));
  });
}

}  // namespace sealdrop::commands
