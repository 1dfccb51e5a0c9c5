/*
 * Answers aes_encrypt and aes_decrypt with one shared body. It decodes the buffer and the
 * password, normalizes the password to a key, runs the chosen transform and answers with the
 * result as a JSON array of numbers.
 */
#include "commands/bytes_cmd.hpp"

#include <string_view>

#include "commands/args.hpp"
#include "commands/guarded.hpp"
#include "utils/aes_cbc.hpp"

namespace sealdrop::commands {
namespace {

// Each byte becomes its own number element, so 3 bytes give a 3-element array; reserve avoids
// regrowing for large buffers.
Json byte_array(const Bytes& bytes) {
  Json array = Json::array();
  array.get_ref<Json::array_t&>().reserve(bytes.size());
  for (const std::uint8_t byte : bytes) array.push_back(byte);
  return array;
}

void byte_array_command(Invocation& invocation, std::string_view command,
                        std::string_view bytes_key, bool encrypting) {
  run_guarded(invocation, [&] {
    Args args(invocation.args, command);
    auto input = args.bytes(bytes_key);
    if (!input) return invocation.responder.reject(input.error());
    auto password = args.password("key");
    if (!password) return invocation.responder.reject(password.error());

    // The key is derived from the password view inside the body, before run_guarded wipes the
    // argument strings.
    const Key key = normalize_key(password->view());
    auto output = encrypting ? encrypt_data(*input, key) : decrypt_data(*input, key);
    if (!output) return invocation.responder.reject(output.error());
    invocation.responder.resolve(byte_array(*output));
  });
}

}  // namespace

void aes_encrypt(Invocation& invocation) {
  byte_array_command(invocation, "aes_encrypt", "data", true);
}

void aes_decrypt(Invocation& invocation) {
  byte_array_command(invocation, "aes_decrypt", "encryptedData", false);
}

}  // namespace sealdrop::commands
