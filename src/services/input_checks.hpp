// The checks an input passes before any output is made, shared by the batch
// (pump_file) and the stream to standard output, which also takes pipes and
// standard input.
#pragma once

#include <expected>
#include <string_view>

#include "platform/unique_fd.hpp"
#include "services/file_io.hpp"
#include "services/step_error.hpp"
#include "utils/bytes.hpp"

namespace sealdrop {

// An input its caller opened already (a file, a pipe, standard input): a folder
// fails at the open step, as the batch's open refuses it; anything else is taken.
std::expected<InputFile, StepError> adopt_input(platform::UniqueFd fd);

// A compatible container's length and last blocks checked against `key`: a
// wrong password or a cut container shows here, before the rest is read.
// `input` is a regular file. False, with no verdict, when the file ended before
// the size it had when it was opened: it shrank meanwhile, which the caller
// tells in its own way.
std::expected<bool, StepError> check_container_end(InputFile& input, ByteView key);

// Before `input` is decrypted as a stream: a regular file shows a strong
// container by its head (refused with kStrongNotStreamed, as run_stream refuses
// it) and a compatible one's wrong password or bad length by its end, so neither
// lets a byte of plaintext out; a file that shrank since it was opened fails to
// read (EIO). A pipe or a device passes: it can only tell at its end.
std::expected<void, StepError> check_stream_input(InputFile& input, std::string_view password);

}  // namespace sealdrop
