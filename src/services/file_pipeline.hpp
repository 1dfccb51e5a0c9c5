// One file through the stream pump: an input file read in chunks into a staged
// output in a folder, which the caller then names and commits. Both directions
// have this shape; only the name of a decrypted file waits for its content.
//
// Inputs are regular files (or links to them) without NUL in their path, and
// must not change while they are read. An output never writes through a link
// at its name, never replaces a file its caller may not write to, and keeps
// the mode of the file it replaces (else that of a plain create).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "services/batch_watch.hpp"
#include "services/byte_stream.hpp"
#include "services/direction.hpp"
#include "services/file_io.hpp"
#include "services/step_error.hpp"
#include "services/strong_files.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {

// A file read to its end and transformed, not yet under any name.
struct PumpedFile {
  StagedOutput output;
  FileIdentity input;
  // Decrypting: the restored content's type ("jpg", "txt", "bin" ...),
  // sniffed from the decrypted stream. Empty when encrypting.
  std::string_view type;
  // Decrypting a strong container: the original name it kept (one path
  // component, checked). Empty otherwise.
  std::string stored_name;
};

// What the cipher of each file is made from. The compatible container's key is
// made once per batch; the strong container derives one per file from the
// password, since each file has its own salt.
struct FileCipher {
  ContainerFormat format = ContainerFormat::compatible;  // of new containers
  ByteView key;                                          // the compatible container's
  std::string_view password;                             // the strong container's
  KeyStageSink key_stage;                                // told around each derivation
};

// Pumps `input` into a staged output in `folder`. `known_name`, when the
// output's name (relative to `folder`) is known before a byte is read, is
// checked first, so that a refused name fails at once rather than after a
// long file. Decrypting reads either container: a wrong password fails before
// any output is created (a compatible container's length or last block, a
// strong container's header), and a strong container's data is released only
// chunk by authenticated chunk; the pumped file exists only once the last
// chunk has authenticated. When `watch` asks to stop, the staged output is
// dropped and nothing is written.
std::expected<PumpedFile, StepError> pump_file(Direction direction, const std::string& input,
                                               const std::string& folder,
                                               const std::string* known_name,
                                               const FileCipher& cipher, StreamBuffers& buffers,
                                               const BatchWatch& watch = {});

// An output under its final name, whose folder entry is not yet known to be on
// disk: the caller flushes `folder` before it reports the success.
struct CommittedOutput {
  FileIdentity identity;
  OutputFolder folder;
};

// How commit_file treats a file already at the output's name.
enum class AtTheName {
  replace,  // replaced, its mode kept
  refuse,   // left alone: the commit fails with EEXIST, and the output is a new file
};

// Puts the pumped file at `path` (a path in the folder it was pumped into).
// When replacing, an encrypted output may replace its own input, which has
// been read whole by now; a decrypted output that would replace the container
// it came from fails instead, leaving the input as it was.
std::expected<CommittedOutput, StepError> commit_file(PumpedFile& pumped, Direction direction,
                                                      const std::string& path,
                                                      AtTheName at_the_name = AtTheName::replace);

}  // namespace sealdrop
