// The byte-array commands: a buffer in the call, a buffer in the answer, through
// the compatible container. Each answers on the calling thread.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// data, key -> the container's bytes.
void aes_encrypt(Invocation& invocation);
// encryptedData, key -> the plaintext's bytes, or the cause.
void aes_decrypt(Invocation& invocation);

}  // namespace sealdrop::commands
