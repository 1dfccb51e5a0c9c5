/*
 * Decrypts inputs through decrypt_file_stream(), which asks for an output name once it knows the
 * restored content's type. The batch claims each name inside the output folder and records one row
 * per input, in order. It gathers the folder of each successful output and flushes them all once,
 * after the loop. The single-file call uses the caller's path and flushes right away.
 */
#include "services/decrypt.hpp"

#include "services/batch_outputs.hpp"
#include "services/file_pipeline.hpp"
#include "services/folder_flushes.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "services/progress.hpp"

namespace sealdrop {

BatchResult decrypt_batch(std::span<const std::string> input_paths, std::string_view output_dir,
                          std::string_view password, EventSink* window, BatchWatch watch) {
  // The key comes from the password once and is reused for every input, as are the stream buffers.
  const Key key = normalize_key(password);
  const std::string folder(output_dir);
  StreamBuffers buffers;
  BatchOutputs outputs;
  FolderFlushes flushes;
  BatchResult batch;
  std::uint64_t current = 0;
  for (const std::string& input : input_paths) {
    const std::string stem = path_file_stem(input);
    emit_processing(window, kDecryptProgress, ++current, input_paths.size(), input);
    // A stopped batch still emits the event first; the input is then recorded with no output path
    // and is never opened.
    if (watch.stopped()) {
      batch.add({input, "", false, std::string(kCancelledMessage)});
      continue;
    }

    // The name is claimed only when the pipeline asks with the type it found, e.g. stem "report"
    // and type "pdf" in "out" give "out/report.pdf".
    const auto name_for_type = [&](std::string_view type) {
      return outputs.claim(join_path(folder, stem + "." + std::string(type)));
    };
    // Where join_path() puts the outputs: `folder`, or the root for "".
    const std::string landing = parent_folder(join_path(folder, stem));
    auto restored = decrypt_file_stream(input, landing, name_for_type, key, buffers, watch);
    if (!restored) {
      batch.add({input, "", false, batch_message(restored.error(), Direction::decrypt)});
      continue;
    }
    outputs.record(restored->output.identity);
    // batch.results.size(), taken before the add below, is this row's index: with two rows already
    // recorded, this file's flush reports back as row 2.
    flushes.add(std::move(restored->output.folder), batch.results.size());
    batch.add({input, restored->path, true, "解密成功 (" + std::string(restored->type) + " 文件)"});
  }
  // A failed folder flush turns rows that already succeeded into failures with an empty output
  // path.
  for (const auto& [row, error] : flushes.flush()) {
    batch.fail(row, "", "写入文件失败: " + io_error_text(error));
  }
  return batch;
}

std::expected<DecryptResult, std::string> decrypt_one_file(std::string_view input_path,
                                                           std::string_view output_path,
                                                           std::string_view password) {
  const Key key = normalize_key(password);
  StreamBuffers buffers;
  const auto name_for_type = [&](std::string_view type) {
    // The caller's folder and stem are kept; only the extension follows the sniffed type.
    return with_type_extension(output_path, type);
  };
  auto restored = decrypt_file_stream(std::string(input_path), parent_folder(output_path),
                                      name_for_type, key, buffers);
  if (!restored) return std::unexpected(std::move(restored.error().cause));
  // A flush failure fails the whole call even though the file was restored.
  if (auto flushed = restored->output.folder.flush(); !flushed) {
    return std::unexpected(io_error_text(flushed.error()));
  }
  return DecryptResult{"解密成功: " + restored->path, std::string(restored->type)};
}

}  // namespace sealdrop
