// The one read–transform–write loop. It moves a source through a cipher into
// a sink chunk by chunk, so memory stays at a few chunks whatever the size,
// and leaves naming and committing the output to its caller.
#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "services/batch_watch.hpp"
#include "services/byte_stream.hpp"
#include "services/direction.hpp"
#include "services/step_error.hpp"
#include "services/transform.hpp"

namespace sealdrop {

// Sees every byte the cipher lets out, in order, before it is written.
using OutputTap = std::function<void(ByteView)>;

// Reads `source` to its end through `transform` into `sink`. `watch` sees every
// chunk read, the final empty read included; when it asks to stop, the pump
// ends at `cancelled` and writes nothing more. A refusal of the cipher (a
// wrong password, a damaged container) ends at `cipher`; what the cipher let
// out before that call has been written.
std::expected<void, StepError> pump(ByteSource& source, Transform& transform, ByteSink& sink,
                                    StreamBuffers& buffers, const BatchWatch& watch = {},
                                    const OutputTap& tap = {});

// Why a strong container given as a stream is refused: its name and length
// live in its header, and its chunks are read back to front only from a file.
inline constexpr Code kStrongNotStreamed = Code::strong_not_streamed;

// One stream between two open descriptors the caller owns, through the ".enc"
// container's cipher. Decrypting a stream that starts with the strong container's
// magic is refused before any output, with kStrongNotStreamed. Decrypting writes the plaintext as
// it is decrypted: a wrong password or a damaged container shows only at the end, as the error,
// after the bytes before its last block have been written.
std::expected<void, StepError> run_stream(Direction direction, int in_fd, int out_fd,
                                          std::string_view password, const BatchWatch& watch = {});

}  // namespace sealdrop
