// One file to a path the caller chose, in either direction.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "services/records.hpp"

namespace sealdrop {

// "加密成功: <output_path>", or the bare cause of the failure.
std::expected<std::string, std::string> encrypt_one_file(std::string_view input_path,
                                                         std::string_view output_path,
                                                         std::string_view password);

// Writes `output_path` with its extension replaced by the sniffed type;
// or the bare cause of the failure.
std::expected<DecryptResult, std::string> decrypt_one_file(std::string_view input_path,
                                                           std::string_view output_path,
                                                           std::string_view password);

}  // namespace sealdrop
