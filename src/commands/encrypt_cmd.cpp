/*
 * Binds the encryption commands to the shared batch and single-file shapes.
 */
#include "commands/encrypt_cmd.hpp"

#include "commands/batch_command.hpp"
#include "commands/file_command.hpp"
#include "commands/format_arg.hpp"
#include "services/single_file.hpp"

namespace sealdrop::commands {

void batch_encrypt_files(Invocation& invocation) {
  run_batch_command(invocation, "batch_encrypt_files", Direction::encrypt);
}

void encrypt_file(Invocation& invocation) {
  run_file_command(invocation, "encrypt_file",
                   [](const Args& args, std::string_view input, std::string_view output,
                      std::string_view password) -> std::expected<std::string, Fault> {
                     // The job runs after the key has been read, so the format is checked only
                     // once the three common arguments are valid; a bad format becomes the
                     // command's rejection.
                     const auto format = format_arg(args);
                     if (!format) return std::unexpected(format.error());
                     return encrypt_one_file(input, output, password, *format);
                   });
}

}  // namespace sealdrop::commands
