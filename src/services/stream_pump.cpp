#include "services/stream_pump.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "services/io_error.hpp"
#include "utils/strong_format.hpp"

namespace sealdrop {
namespace {

std::unexpected<StepError> fail(Step step, std::string cause) {
  return std::unexpected(StepError{step, std::move(cause)});
}

// A source that gives back the bytes already read from it, then the rest.
class ReplayedSource final : public ByteSource {
 public:
  ReplayedSource(ByteSource& rest, ByteView head) : rest_(rest), head_(head.begin(), head.end()) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    if (given_ == head_.size()) return rest_.read(buffer);
    const std::size_t count = std::min(buffer.size(), head_.size() - given_);
    std::copy_n(head_.begin() + static_cast<std::ptrdiff_t>(given_), count, buffer.begin());
    given_ += count;
    return count;
  }

 private:
  ByteSource& rest_;
  Bytes head_;
  std::size_t given_ = 0;
};

// Up to `size` bytes from the start of `source`, fewer only at its end.
std::expected<Bytes, StepError> read_head(ByteSource& source, std::size_t size,
                                          const BatchWatch& watch) {
  Bytes head(size);
  std::size_t filled = 0;
  while (filled < size) {
    const auto read = source.read(std::span(head).subspan(filled));
    if (!read && read.error() == EINTR && !watch.stopped()) continue;
    if (!read && read.error() == EINTR)
      return fail(Step::cancelled, std::string(kCancelledMessage));
    if (!read) return fail(Step::read, io_error_text(read.error()));
    if (*read == 0) break;
    filled += *read;
  }
  head.resize(filled);
  return head;
}

}  // namespace

bool starts_as_strong_container(ByteView head) {
  return head.size() >= strong::kMagic.size() &&
         std::equal(strong::kMagic.begin(), strong::kMagic.end(), head.begin());
}

std::expected<void, StepError> pump(ByteSource& source, Transform& transform, ByteSink& sink,
                                    StreamBuffers& buffers, const BatchWatch& watch,
                                    const OutputTap& tap) {
  for (;;) {
    const auto read = source.read(buffers.input);
    if (!read) {
      // A signal asking the stream to stop interrupts a read that waits for input.
      if (read.error() == EINTR && !watch.stopped()) continue;
      if (read.error() == EINTR) return fail(Step::cancelled, std::string(kCancelledMessage));
      return fail(Step::read, io_error_text(read.error()));
    }
    if (!watch.chunk_read(*read)) return fail(Step::cancelled, std::string(kCancelledMessage));
    buffers.output.clear();
    const TransformResult transformed =
        *read == 0 ? transform.finish(buffers.output)
                   : transform.update(ByteView(buffers.input).first(*read), buffers.output);
    if (!transformed) return fail(Step::cipher, transformed.error());
    if (tap && !buffers.output.empty()) tap(buffers.output);
    if (auto written = sink.write(buffers.output); !written) {
      return fail(Step::write, io_error_text(written.error()));
    }
    if (*read == 0) return {};
  }
}

std::expected<void, StepError> run_stream(Direction direction, int in_fd, int out_fd,
                                          std::string_view password, const BatchWatch& watch) {
  const Key key = normalize_key(password);
  auto transform = container_transform(direction, key);
  if (!transform) return fail(Step::cipher, std::move(transform.error()));
  DescriptorSource source(in_fd);
  DescriptorSink sink(out_fd);
  StreamBuffers buffers;
  if (direction == Direction::encrypt) return pump(source, *transform, sink, buffers, watch);
  auto head = read_head(source, strong::kMagic.size(), watch);
  if (!head) return std::unexpected(std::move(head.error()));
  if (starts_as_strong_container(*head)) return fail(Step::cipher, std::string(kStrongNotStreamed));
  ReplayedSource replayed(source, *head);
  return pump(replayed, *transform, sink, buffers, watch);
}

}  // namespace sealdrop
