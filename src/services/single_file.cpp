/*
 * Runs one file through pump_file and commit_file, then flushes the output folder, in either
 * direction. one_file takes a callback that picks the final path only after the file is pumped. A
 * decryption can therefore name its output from the stored name or the sniffed type, while an
 * encryption commits to the path it was given.
 */
#include "services/single_file.hpp"

#include "services/file_pipeline.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "utils/catalog.hpp"

namespace sealdrop {
namespace {

// Pumps `input` into the folder of `output_path`, then commits it under the
// name `name_output` gives for the pumped file; the path it was committed at.
template <typename NameOutput>
std::expected<std::string, Fault> one_file(Direction direction, std::string_view input,
                                           std::string_view output_path, std::string_view password,
                                           ContainerFormat format, NameOutput name_output,
                                           std::string_view* type = nullptr) {
  const Key key = normalize_key(password);
  const FileCipher cipher{format, key, password, {}};
  StreamBuffers buffers;
  // The leaf of output_path goes to pump_file only when encrypting. A decryption's name is chosen
  // after pumping, by name_output.
  const std::string known = path_leaf(output_path);
  auto pumped = pump_file(direction, std::string(input), parent_folder(output_path),
                          direction == Direction::encrypt ? &known : nullptr, cipher, buffers);
  if (!pumped) return std::unexpected(std::move(pumped.error().cause));
  std::string path = name_output(*pumped);
  auto committed = commit_file(*pumped, direction, path);
  if (!committed) return std::unexpected(std::move(committed.error().cause));
  // The folder is flushed after the commit. A failed flush fails the call even though the file is
  // already committed under its name.
  if (auto flushed = committed->folder.flush(); !flushed) {
    return std::unexpected(io_fault(flushed.error()));
  }
  // type is set only on success, so on failure the caller's view stays empty.
  if (type != nullptr) *type = pumped->type;
  return path;
}

// `name` in the folder of `output_path`, that folder spelled as the caller spelled it.
std::string in_folder_of(std::string_view output_path, std::string_view name) {
  // Unlike sibling_path, trailing separators are not stripped: for "out/" the name lands inside
  // out, not beside it.
  const std::size_t last = output_path.rfind(kPathSeparator);
  std::string path(last == std::string_view::npos ? std::string_view()
                                                  : output_path.substr(0, last + 1));
  path.append(name);
  return path;
}

}  // namespace

std::expected<std::string, Fault> encrypt_one_file(std::string_view input_path,
                                                   std::string_view output_path,
                                                   std::string_view password,
                                                   ContainerFormat format) {
  auto written = one_file(Direction::encrypt, input_path, output_path, password, format,
                          [&](const PumpedFile&) { return std::string(output_path); });
  if (!written) return std::unexpected(std::move(written.error()));
  return text(with_text(Code::encrypted_to, std::move(*written)));
}

std::expected<DecryptResult, Fault> decrypt_one_file(std::string_view input_path,
                                                     std::string_view output_path,
                                                     std::string_view password) {
  std::string_view type;
  auto written = one_file(
      Direction::decrypt, input_path, output_path, password, ContainerFormat::compatible,
      [&](const PumpedFile& pumped) {
        // A stored name takes precedence over the sniffed type. Otherwise output_path's extension
        // is replaced, so "out/cat.enc" with type jpg gives "out/cat.jpg".
        if (!pumped.stored_name.empty()) return in_folder_of(output_path, pumped.stored_name);
        return with_type_extension(output_path, pumped.type);
      },
      &type);
  if (!written) return std::unexpected(std::move(written.error()));
  return DecryptResult{text(with_text(Code::decrypted_to, std::move(*written))), std::string(type)};
}

}  // namespace sealdrop
