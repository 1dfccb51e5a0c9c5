#include "services/single_file.hpp"

#include "services/file_pipeline.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"

namespace sealdrop {
namespace {

// Pumps `input` into the folder of `output_path`, then commits it under the
// name `name_output` gives for the pumped file; the path it was committed at.
template <typename NameOutput>
std::expected<std::string, std::string> one_file(Direction direction, std::string_view input,
                                                 std::string_view output_path,
                                                 std::string_view password,
                                                 NameOutput name_output,
                                                 std::string_view* type = nullptr) {
  const Key key = normalize_key(password);
  StreamBuffers buffers;
  const std::string known = path_leaf(output_path);
  auto pumped = pump_file(direction, std::string(input), parent_folder(output_path),
                          direction == Direction::encrypt ? &known : nullptr, key, buffers);
  if (!pumped) return std::unexpected(std::move(pumped.error().cause));
  std::string path = name_output(*pumped);
  auto committed = commit_file(*pumped, direction, path);
  if (!committed) return std::unexpected(std::move(committed.error().cause));
  if (auto flushed = committed->folder.flush(); !flushed) {
    return std::unexpected(io_error_text(flushed.error()));
  }
  if (type != nullptr) *type = pumped->type;
  return path;
}

}  // namespace

std::expected<std::string, std::string> encrypt_one_file(std::string_view input_path,
                                                         std::string_view output_path,
                                                         std::string_view password) {
  auto written = one_file(Direction::encrypt, input_path, output_path, password,
                          [&](const PumpedFile&) { return std::string(output_path); });
  if (!written) return std::unexpected(std::move(written.error()));
  return "加密成功: " + *written;
}

std::expected<DecryptResult, std::string> decrypt_one_file(std::string_view input_path,
                                                           std::string_view output_path,
                                                           std::string_view password) {
  std::string_view type;
  auto written = one_file(
      Direction::decrypt, input_path, output_path, password,
      [&](const PumpedFile& pumped) { return with_type_extension(output_path, pumped.type); },
      &type);
  if (!written) return std::unexpected(std::move(written.error()));
  return DecryptResult{"解密成功: " + *written, std::string(type)};
}

}  // namespace sealdrop
