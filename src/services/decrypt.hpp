// Decryption of files: a batch into an output folder, and one file to a path.
// The restored file's extension comes from its content.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "lib/invocation.hpp"
#include "services/batch_watch.hpp"
#include "services/records.hpp"

namespace sealdrop {

// Writes each input as "<output_dir>/<stem>.<type>", one "decrypt-progress"
// event per input before it is opened. A failing file is recorded, with an
// empty output path, and the batch goes on. Once `watch` asks to stop, the
// current input and every later one are recorded as "已取消", each still with
// its event.
BatchResult decrypt_batch(std::span<const std::string> input_paths, std::string_view output_dir,
                          std::string_view password, EventSink* window, BatchWatch watch = {});

// Writes `output_path` with its extension replaced by the sniffed type;
// or the bare cause of the failure.
std::expected<DecryptResult, std::string> decrypt_one_file(std::string_view input_path,
                                                           std::string_view output_path,
                                                           std::string_view password);

}  // namespace sealdrop
