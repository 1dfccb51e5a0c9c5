// One file through the cipher: read in chunks, transformed, written to a staged
// output and committed under its final name. Memory stays at a few chunks
// whatever the size of the file.
//
// Inputs are regular files (or links to them) without NUL in their path, and
// must not change while they are read. An output never writes through a link
// at its name, never replaces a file its caller may not write to, and keeps
// the mode of the file it replaces (else that of a plain create).
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "services/batch_watch.hpp"
#include "services/file_io.hpp"
#include "utils/aes_core.hpp"

namespace sealdrop {

// The step a file failed at; a batch names it in front of the cause. A file
// whose batch was stopped while it was read ends at `cancelled`.
enum class Step { open, read, cipher, write, cancelled };

struct StepError {
  Step step;
  std::string cause;  // the I/O error text, or the cipher's own text
};

enum class Direction { encrypt, decrypt };

// The cause with the step's prefix ("打开文件失败: " ...), added only once:
// the cipher's Chinese texts already start with theirs.
std::string batch_message(const StepError& error, Direction direction);

// An output under its final name, whose folder entry is not yet known to be on
// disk: the caller flushes `folder` before it reports the success.
struct CommittedOutput {
  FileIdentity identity;
  OutputFolder folder;
};

// Writes the container of `input` to `output`. `watch` sees every chunk read;
// when it asks to stop, the staged output is dropped and nothing is written.
// `output` may be `input` itself: the file is then replaced by its container.
std::expected<CommittedOutput, StepError> encrypt_file_stream(const std::string& input,
                                                              const std::string& output,
                                                              ByteView key, StreamBuffers& buffers,
                                                              const BatchWatch& watch = {});

struct RestoredFile {
  std::string path;
  std::string_view type;
  CommittedOutput output;
};

// Names the restored file once its type is known.
using NameForType = std::function<std::string(std::string_view type)>;

// Decrypts `input` into the folder `folder`, under the name `name_for_type`
// gives (a path in that folder). A container whose length or last block shows
// a wrong password fails before any output is created; an output that would
// replace the input itself fails at the end, leaving the input as it was.
std::expected<RestoredFile, StepError> decrypt_file_stream(const std::string& input,
                                                           const std::string& folder,
                                                           const NameForType& name_for_type,
                                                           ByteView key, StreamBuffers& buffers,
                                                           const BatchWatch& watch = {});

}  // namespace sealdrop
