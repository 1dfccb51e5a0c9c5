/*
 * Binds the decryption commands to the shared batch and single-file shapes; the single-file job
 * ignores the parsed arguments, since decryption takes no format.
 */
#include "commands/decrypt_cmd.hpp"

#include "commands/batch_command.hpp"
#include "commands/file_command.hpp"
#include "services/single_file.hpp"

namespace sealdrop::commands {

void batch_decrypt_files(Invocation& invocation) {
  run_batch_command(invocation, "batch_decrypt_files", Direction::decrypt);
}

void decrypt_file(Invocation& invocation) {
  run_file_command(
      invocation, "decrypt_file",
      [](const Args&, std::string_view input, std::string_view output, std::string_view password) {
        return decrypt_one_file(input, output, password);
      });
}

}  // namespace sealdrop::commands
