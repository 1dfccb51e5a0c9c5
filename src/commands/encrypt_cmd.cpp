#include "commands/encrypt_cmd.hpp"

#include "commands/batch_command.hpp"
#include "commands/file_command.hpp"
#include "services/single_file.hpp"

namespace sealdrop::commands {

void batch_encrypt_files(Invocation& invocation) {
  run_batch_command(invocation, "batch_encrypt_files", Direction::encrypt);
}

void encrypt_file(Invocation& invocation) {
  run_file_command(invocation, "encrypt_file", encrypt_one_file);
}

}  // namespace sealdrop::commands
