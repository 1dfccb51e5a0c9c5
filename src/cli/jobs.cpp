#include "cli/jobs.hpp"

#include <cerrno>
#include <expected>
#include <memory>
#include <span>

#include "cli/conflict_prompt.hpp"
#include "platform/descriptor.hpp"
#include "platform/file_status.hpp"
#include "services/batch_engine.hpp"
#include "services/batch_reporter.hpp"
#include "services/io_error.hpp"
#include "services/stream_pump.hpp"
#include "utils/aes_cbc.hpp"
#include "utils/container_format.hpp"

namespace sealdrop::cli {
namespace {

// An input file opened for the stream; standard input is used as it is.
class InputDescriptor {
 public:
  explicit InputDescriptor(const std::string& path) {
    if (path == kStandardStream) {
      fd_ = platform::kStandardInput;
      return;
    }
    auto opened = platform::open_for_reading(path, false);
    if (!opened) {
      error_ = opened.error();
      return;
    }
    owned_ = std::move(*opened);
    fd_ = owned_.get();
  }
  // -1 when the open failed; error() then tells why.
  int get() const { return fd_; }
  int error() const { return error_; }

 private:
  platform::UniqueFd owned_;
  int fd_ = -1;
  int error_ = 0;
};

// Opens `input` for the stream; a folder is refused at the open, as a batch refuses it.
std::expected<void, StepError> check_opened(const InputDescriptor& in) {
  if (in.get() < 0) return std::unexpected(StepError{Step::open, io_fault(in.error())});
  const auto status = platform::descriptor_status(in.get());
  if (status && status->kind == platform::FileKind::folder) {
    return std::unexpected(StepError{Step::open, io_fault(EISDIR)});
  }
  return {};
}

// A container in a regular file shows a wrong password or a bad length in its last
// blocks: checked before a byte of plaintext goes out. A pipe can only tell at its end.
std::expected<void, StepError> check_file_container(int fd, std::string_view password) {
  const auto status = platform::descriptor_status(fd);
  if (!status || status->kind != platform::FileKind::regular) return {};
  const std::uint64_t size = status->size;
  std::uint8_t head[kContainerHeadSize];
  const auto head_read = platform::read_some_at(fd, 0, head);
  if (head_read && *head_read > 0 && identify_container(ByteView(head, *head_read)).strong_magic) {
    return std::unexpected(StepError{Step::cipher, kStrongNotStreamed});
  }
  std::uint8_t tail[2 * kBlockSize];
  const std::size_t tail_size = size < sizeof tail ? static_cast<std::size_t>(size) : sizeof tail;
  const auto read = platform::read_some_at(fd, size - tail_size, std::span(tail, tail_size));
  if (!read || *read != tail_size) {
    return std::unexpected(StepError{Step::read, io_fault(!read ? read.error() : EIO)});
  }
  const Key key = normalize_key(password);
  if (auto checked = check_container_tail(size, ByteView(tail, tail_size), key); !checked) {
    return std::unexpected(StepError{Step::cipher, std::move(checked.error())});
  }
  return {};
}

}  // namespace

std::expected<BatchResult, Coded> run_files(const RunJob& job, std::string_view password,
                                            BatchObserver* observer,
                                            const std::atomic<bool>& stop,
                                            ProgressLine* progress) {
  BatchReporter reporter(observer, &stop);
  ConflictRule rule;
  std::unique_ptr<TerminalQuestion> question;
  switch (job.on_existing) {
    case OnExisting::replace: rule.policy = ConflictPolicy::replace; break;
    case OnExisting::keep_both: rule.policy = ConflictPolicy::keep_both; break;
    case OnExisting::ask:
      question = TerminalQuestion::open(progress);
      rule.policy = question ? ConflictPolicy::ask : ConflictPolicy::refuse;
      rule.resolver = question.get();
      break;
  }
  if (job.recursive) {
    return run_folder_batch(job.direction, job.inputs, job.output_dir.value_or(""), password,
                            reporter, job.format, 0, rule);
  }
  return run_batch(job.direction, job.inputs, job.output_dir.value_or(""), password, reporter,
                   job.format, 0, rule);
}

FileResult run_to_standard_output(const RunJob& job, std::string_view password,
                                  BatchObserver* observer, const std::atomic<bool>& stop) {
  const std::string& input = job.inputs.front();
  BatchReporter reporter(observer, &stop);
  reporter.starting(std::span(job.inputs));
  reporter.processing(1, input);
  const auto finished = [&](FileResult row) {
    reporter.complete();
    return row;
  };
  if (reporter.stopped()) {
    return finished(
        FileResult::failed(input, "", StepError{Step::cancelled, Code::cancelled}, job.direction));
  }

  const InputDescriptor in(input);
  auto streamed = check_opened(in);
  if (streamed && job.direction == Direction::decrypt) {
    streamed = check_file_container(in.get(), password);
  }
  if (streamed) {
    streamed =
        run_stream(job.direction, in.get(), platform::kStandardOutput, password, reporter.watch());
  }
  if (!streamed) {
    return finished(FileResult::failed(input, "", streamed.error(), job.direction));
  }
  const bool encrypting = job.direction == Direction::encrypt;
  return finished(FileResult::succeeded(input, std::string(kStandardStream),
                                        encrypting ? Code::encrypted : Code::decrypted_stream));
}

}  // namespace sealdrop::cli
