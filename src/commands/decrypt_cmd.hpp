// The decryption commands. Each runs inside its own task and answers the call.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// inputPaths, outputDir, key -> BatchResult; "decrypt-progress" events.
void batch_decrypt_files(Invocation& invocation);
// inputPath, outputPath, key -> DecryptResult, or the cause.
void decrypt_file(Invocation& invocation);

}  // namespace sealdrop::commands
