/*
 * Encrypts inputs into ".enc" outputs through encrypt_file_stream(). The batch reuses one key and
 * one set of buffers for every input and flushes the written folders only after the last input.
 * The single-file call flushes at once.
 */
#include "services/encrypt.hpp"

#include "services/batch_outputs.hpp"
#include "services/file_pipeline.hpp"
#include "services/folder_flushes.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "services/progress.hpp"

namespace sealdrop {

BatchResult encrypt_batch(std::span<const std::string> input_paths, std::string_view output_dir,
                          std::string_view password, EventSink* window, BatchWatch watch) {
  const Key key = normalize_key(password);
  StreamBuffers buffers;
  BatchOutputs outputs;
  FolderFlushes flushes;
  BatchResult batch;
  std::uint64_t current = 0;
  for (const std::string& input : input_paths) {
    std::string output = join_path(output_dir, path_file_stem(input) + ".enc");
    emit_processing(window, kEncryptProgress, ++current, input_paths.size(), input);
    if (watch.stopped()) {  // never started: its path as formed, nothing claimed
      batch.add({input, std::move(output), false, std::string(kCancelledMessage)});
      continue;
    }
    // Unlike decryption, the name is claimed before the file is opened, so a file that fails has
    // still claimed its path.
    output = outputs.claim(output);

    auto encrypted = encrypt_file_stream(input, output, key, buffers, watch);
    if (encrypted) {
      outputs.record(encrypted->identity);
      // The row index is the result count before the add below.
      flushes.add(std::move(encrypted->folder), batch.results.size());
    }
    // A failed row still carries its claimed output path, and batch_message() words its error for
    // the encrypt direction.
    batch.add({input, output, encrypted.has_value(),
               encrypted ? "加密成功" : batch_message(encrypted.error(), Direction::encrypt)});
  }
  for (const auto& [row, error] : flushes.flush()) {
    // Unlike decryption, a row that fails at the late flush keeps its output path.
    batch.fail(row, batch.results[row].output_path, "写入文件失败: " + io_error_text(error));
  }
  return batch;
}

std::expected<std::string, std::string> encrypt_one_file(std::string_view input_path,
                                                         std::string_view output_path,
                                                         std::string_view password) {
  const Key key = normalize_key(password);
  StreamBuffers buffers;
  const std::string output(output_path);
  auto encrypted = encrypt_file_stream(std::string(input_path), output, key, buffers);
  // Only the bare cause is passed on, without the batch's message wording.
  if (!encrypted) return std::unexpected(std::move(encrypted.error().cause));
  if (auto flushed = encrypted->folder.flush(); !flushed) {
    return std::unexpected(io_error_text(flushed.error()));
  }
  return "加密成功: " + output;
}

}  // namespace sealdrop
