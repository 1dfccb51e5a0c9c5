#include "cli/jobs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <memory>
#include <span>

#include "cli/conflict_prompt.hpp"
#include "services/batch_engine.hpp"
#include "services/batch_reporter.hpp"
#include "services/io_error.hpp"
#include "services/stream_pump.hpp"
#include "utils/aes_core.hpp"
#include "utils/strong_format.hpp"

namespace sealdrop::cli {
namespace {

// An input file opened for the stream; standard input is used as it is.
class InputDescriptor {
 public:
  explicit InputDescriptor(const std::string& path)
      : fd_(path == kStandardStream ? STDIN_FILENO
                                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)),
        owned_(path != kStandardStream) {}
  InputDescriptor(const InputDescriptor&) = delete;
  InputDescriptor& operator=(const InputDescriptor&) = delete;
  ~InputDescriptor() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
  bool owned_;
};

// Opens `input` for the stream; a folder is refused at the open, as a batch refuses it.
std::expected<void, StepError> check_opened(const InputDescriptor& in) {
  if (in.get() < 0) return std::unexpected(StepError{Step::open, io_fault(errno)});
  struct stat info {};
  if (::fstat(in.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return std::unexpected(StepError{Step::open, io_fault(EISDIR)});
  }
  return {};
}

// A container in a regular file shows a wrong password or a bad length in its last
// blocks: checked before a byte of plaintext goes out. A pipe can only tell at its end.
std::expected<void, StepError> check_file_container(int fd, std::string_view password) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t head[strong::kMagic.size()];
  const ssize_t head_read = ::pread(fd, head, sizeof head, 0);
  if (head_read > 0 && starts_as_strong_container(ByteView(head, std::size_t(head_read)))) {
    return std::unexpected(StepError{Step::cipher, kStrongNotStreamed});
  }
  std::uint8_t tail[2 * kBlockSize];
  const std::size_t tail_size = size < sizeof tail ? static_cast<std::size_t>(size) : sizeof tail;
  const ssize_t read = ::pread(fd, tail, tail_size, static_cast<off_t>(size - tail_size));
  if (read != static_cast<ssize_t>(tail_size)) {
    return std::unexpected(StepError{Step::read, io_fault(read < 0 ? errno : EIO)});
  }
  const Key key = normalize_key(password);
  if (auto checked = check_container_tail(size, ByteView(tail, tail_size), key); !checked) {
    return std::unexpected(StepError{Step::cipher, std::move(checked.error())});
  }
  return {};
}

}  // namespace

BatchResult run_files(const RunJob& job, std::string_view password, EventSink* sink,
                      const std::atomic<bool>& stop, ProgressLine* progress) {
  BatchReporter reporter(job.direction, sink, &stop);
  ConflictRule rule;
  std::unique_ptr<TerminalQuestion> question;
  switch (job.on_existing) {
    case OnExisting::replace:
      rule.policy = ConflictPolicy::replace;
      break;
    case OnExisting::keep_both:
      rule.policy = ConflictPolicy::keep_both;
      break;
    case OnExisting::ask:
      question = TerminalQuestion::open(progress);
      rule.policy = question ? ConflictPolicy::ask : ConflictPolicy::refuse;
      rule.resolver = question.get();
      break;
  }
  return run_batch(job.direction, job.inputs, job.output_dir.value_or(""), password, reporter,
                   job.format, 0, rule);
}

FileResult run_to_standard_output(const RunJob& job, std::string_view password, EventSink* sink,
                                  const std::atomic<bool>& stop) {
  const std::string& input = job.inputs.front();
  BatchReporter reporter(job.direction, sink, &stop);
  reporter.starting(std::span(job.inputs));
  reporter.processing(1, input);
  const auto finished = [&](FileResult row) {
    reporter.complete();
    return row;
  };
  if (reporter.stopped()) {
    return finished(FileResult::failed(input, "", StepError{Step::cancelled, Code::cancelled},
                                       job.direction));
  }

  const InputDescriptor in(input);
  auto streamed = check_opened(in);
  if (streamed && job.direction == Direction::decrypt) {
    streamed = check_file_container(in.get(), password);
  }
  if (streamed) {
    streamed = run_stream(job.direction, in.get(), STDOUT_FILENO, password, reporter.watch());
  }
  if (!streamed) {
    return finished(FileResult::failed(input, "", streamed.error(), job.direction));
  }
  const bool encrypting = job.direction == Direction::encrypt;
  return finished(FileResult::succeeded(input, std::string(kStandardStream),
                                        encrypting ? Code::encrypted : Code::decrypted_stream));
}

}  // namespace sealdrop::cli
