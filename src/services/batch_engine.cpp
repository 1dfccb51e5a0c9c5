#include "services/batch_engine.hpp"

#include <optional>

#include "services/batch_outputs.hpp"
#include "services/file_pipeline.hpp"
#include "services/folder_flushes.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"

namespace sealdrop {
namespace {

std::string success_message(Direction direction, std::string_view type) {
  if (direction == Direction::encrypt) return "加密成功";
  return "解密成功 (" + std::string(type) + " 文件)";
}

// Where the outputs of a batch go, and what a row shows of its output path.
class OutputPlaces {
 public:
  OutputPlaces(Direction direction, std::string_view output_dir)
      : direction_(direction), output_dir_(output_dir) {}

  // `name` in the output folder, or beside `input` when there is none.
  std::string path(const std::string& input, std::string_view name) const {
    return output_dir_.empty() ? sibling_path(input, name) : join_path(output_dir_, name);
  }
  // The folder the output of `input` lands in.
  std::string folder(const std::string& input, std::string_view stem) const {
    return parent_folder(path(input, stem));
  }
  // Encryption knows its output's name before it reads; decryption only once
  // the content is known.
  std::optional<std::string> known_before_reading(const std::string& input,
                                                  std::string_view stem) const {
    if (direction_ != Direction::encrypt) return std::nullopt;
    return path(input, std::string(stem) + ".enc");
  }
  // A failed row keeps its output path when encrypting, none when decrypting.
  std::string failed_row_path(const std::string& path) const {
    return direction_ == Direction::encrypt ? path : std::string();
  }

 private:
  Direction direction_;
  std::string_view output_dir_;
};

// A strong container's own name, else the stem with the sniffed type.
std::string restored_name(const PumpedFile& pumped, std::string_view stem) {
  if (!pumped.stored_name.empty()) return pumped.stored_name;
  return std::string(stem) + "." + std::string(pumped.type);
}

}  // namespace

BatchResult run_batch(Direction direction, std::span<const std::string> input_paths,
                      std::string_view output_dir, std::string_view password,
                      BatchReporter& reporter, ContainerFormat format) {
  const Key key = normalize_key(password);
  const FileCipher cipher{format, key, password, reporter.key_stage_sink()};
  const OutputPlaces places(direction, output_dir);
  StreamBuffers buffers;
  BatchOutputs outputs;
  FolderFlushes flushes;
  BatchResult batch;
  reporter.starting(input_paths);
  std::uint64_t current = 0;
  for (const std::string& input : input_paths) {
    const std::string stem = path_file_stem(input);
    std::optional<std::string> known = places.known_before_reading(input, stem);
    reporter.processing(++current, input);
    if (reporter.stopped()) {  // never started: its path as formed, nothing claimed
      batch.add({input, places.failed_row_path(known.value_or("")), false,
                 std::string(kCancelledMessage)});
      continue;
    }
    std::optional<std::string> known_leaf;
    if (known) {
      known = outputs.claim(*known);
      known_leaf = path_leaf(*known);
    }

    auto pumped = pump_file(direction, input, places.folder(input, stem),
                            known_leaf ? &*known_leaf : nullptr, cipher, buffers, reporter.watch());
    if (!pumped) {
      batch.add({input, places.failed_row_path(known.value_or("")), false,
                 batch_message(pumped.error(), direction)});
      continue;
    }
    const std::string output =
        known ? *known : outputs.claim(places.path(input, restored_name(*pumped, stem)));
    auto committed = commit_file(*pumped, direction, output);
    if (!committed) {
      batch.add({input, places.failed_row_path(output), false,
                 batch_message(committed.error(), direction)});
      continue;
    }
    outputs.record(committed->identity);
    flushes.add(std::move(committed->folder), batch.results.size());
    batch.add({input, output, true, success_message(direction, pumped->type)});
  }
  for (const auto& [row, error] : flushes.flush()) {
    batch.fail(row, places.failed_row_path(batch.results[row].output_path),
               "写入文件失败: " + io_error_text(error));
  }
  reporter.complete();
  return batch;
}

}  // namespace sealdrop
