#include "cli/jobs.hpp"

#include "services/batch_watch.hpp"
#include "services/byte_progress.hpp"
#include "services/decrypt.hpp"
#include "services/encrypt.hpp"
#include "services/paths.hpp"
#include "services/progress.hpp"

namespace sealdrop::cli {

BatchResult run_files(const RunJob& job, std::string_view password, EventSink* sink,
                      const std::atomic<bool>& stop) {
  const bool encrypting = job.direction == Direction::encrypt;
  const auto progress_event = encrypting ? kEncryptProgress : kDecryptProgress;
  const auto total = job.inputs.size();
  emit_starting(sink, progress_event, total);
  ByteProgress bytes(sink, encrypting ? kEncryptBytes : kDecryptBytes,
                     total_input_bytes(job.inputs));
  bytes.start();
  const BatchWatch watch{&bytes, &stop};
  const auto batch = encrypting ? encrypt_batch : decrypt_batch;
  BatchResult result;
  if (job.output_dir) {
    result = batch(job.inputs, *job.output_dir, password, sink, watch);
  } else {
    for (const std::string& input : job.inputs) {
      const std::span<const std::string> one(&input, 1);
      for (FileResult& file : batch(one, parent_folder(input), password, sink, watch).results) {
        result.add(std::move(file));
      }
    }
  }
  bytes.finish();
  emit_complete(sink, progress_event, total);
  return result;
}

}  // namespace sealdrop::cli
