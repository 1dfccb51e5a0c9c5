// The encryption commands. Each runs inside its own task and answers the call.
#pragma once

#include "bridge/invocation.hpp"

namespace sealdrop::commands {

// inputPaths, outputDir, key -> BatchResult; "encrypt-progress" events.
void batch_encrypt_files(Invocation& invocation);
// inputPath, outputPath, key -> "加密成功: <outputPath>", or the cause.
void encrypt_file(Invocation& invocation);

}  // namespace sealdrop::commands
