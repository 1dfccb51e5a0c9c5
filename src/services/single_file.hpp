// One file to a path the caller chose, in either direction.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "services/records.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {

// "加密成功: <output_path>", or the cause of the failure (its text has no step's prefix).
std::expected<std::string, Fault> encrypt_one_file(
    std::string_view input_path, std::string_view output_path, std::string_view password,
    ContainerFormat format = ContainerFormat::compatible);

// Either container. A compatible one is written to `output_path` with its
// extension replaced by the sniffed type; a strong one under the name it kept,
// in the folder of `output_path`. Or the bare cause of the failure.
std::expected<DecryptResult, Fault> decrypt_one_file(std::string_view input_path,
                                                     std::string_view output_path,
                                                     std::string_view password);

}  // namespace sealdrop
