// Encryption of files: a batch into an output folder, and one file to a path.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "lib/invocation.hpp"
#include "services/batch_watch.hpp"
#include "services/records.hpp"

namespace sealdrop {

// Writes each input as "<output_dir>/<stem>.enc", one "encrypt-progress"
// event per input before it is opened. A failing file is recorded and the
// batch goes on. Once `watch` asks to stop, the current input and every later
// one are recorded as "已取消", each still with its event.
BatchResult encrypt_batch(std::span<const std::string> input_paths, std::string_view output_dir,
                          std::string_view password, EventSink* window, BatchWatch watch = {});

// "加密成功: <output_path>", or the bare cause of the failure.
std::expected<std::string, std::string> encrypt_one_file(std::string_view input_path,
                                                         std::string_view output_path,
                                                         std::string_view password);

}  // namespace sealdrop
