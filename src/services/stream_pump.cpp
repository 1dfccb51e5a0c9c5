#include "services/stream_pump.hpp"

#include <cerrno>
#include <utility>

#include "services/io_error.hpp"

namespace sealdrop {
namespace {

std::unexpected<StepError> fail(Step step, std::string cause) {
  return std::unexpected(StepError{step, std::move(cause)});
}

}  // namespace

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
  return pump(source, *transform, sink, buffers, watch);
}

}  // namespace sealdrop
