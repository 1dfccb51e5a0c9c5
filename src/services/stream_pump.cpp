#include "services/stream_pump.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "platform/threads.hpp"
#include "services/chunk_ring.hpp"
#include "services/io_error.hpp"
#include "utils/container_format.hpp"

namespace sealdrop {
namespace {

std::unexpected<StepError> fail(Step step, Fault cause) {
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
    if (!read && read.error() == EINTR) return fail(Step::cancelled, Code::cancelled);
    if (!read) return fail(Step::read, io_fault(read.error()));
    if (*read == 0) break;
    filled += *read;
  }
  head.resize(filled);
  return head;
}

// The writing half of the pump: takes the cipher's chunks from the ring in
// order, writes them, and settles the sink after the last one. It quits the
// ring at its first error, which the reading half then finds in error().
class ChunkWriter {
 public:
  ChunkWriter(ChunkRing& ring, ByteSink& sink) : ring_(ring), sink_(sink) {}

  void run() noexcept {
    try {
      error_ = write_all();
    } catch (const std::bad_alloc&) {
      error_ = ENOMEM;
    } catch (...) {
      error_ = EIO;
    }
    if (error_ != 0) ring_.quit();
  }
  // Read only once the thread that ran run() has been joined.
  int error() const { return error_; }

 private:
  int write_all() {
    while (const auto chunk = ring_.next()) {
      if (!chunk->bytes->empty()) {
        if (auto written = sink_.write(*chunk->bytes); !written) return written.error();
      }
      if (chunk->last) {
        if (auto settled = sink_.settle(); !settled) return settled.error();
      }
      ring_.release();
    }
    return 0;
  }

  ChunkRing& ring_;
  ByteSink& sink_;
  int error_ = 0;
};

// The writer's thread, joined on every way out of the pump. Leaving without
// finish() drops the chunks not yet written: the stream was stopped.
class WriterThread {
 public:
  WriterThread(ChunkRing& ring, ChunkWriter& writer) : ring_(ring) {
    // The writer takes no signals: a stop signal must reach the reading thread,
    // whose wait for input it cuts short.
    thread_ = platform::start_thread_without_signals([&writer] { writer.run(); });
  }
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;
  ~WriterThread() {
    if (thread_.joinable()) {
      ring_.close(/*drop_pending=*/true);
      thread_.join();
    }
  }

  // Lets the writer write what was published, then waits for it.
  void finish() {
    ring_.close(/*drop_pending=*/false);
    thread_.join();
  }

 private:
  ChunkRing& ring_;
  std::thread thread_;
};

}  // namespace

std::expected<void, StepError> pump(ByteSource& source, Transform& transform, ByteSink& sink,
                                    StreamBuffers& buffers, const BatchWatch& watch,
                                    const OutputTap& tap) {
  // This thread reads and runs the cipher; another writes, so that the cipher's
  // time and the disk's overlap. Whichever fails first in stream order decides.
  // The output of the latest chunk waits until the next read tells whether it is
  // the last: a stream that ends within its first chunk is written here, and
  // the writer's thread is started only for a longer one.
  ChunkRing ring(buffers.output);
  ChunkWriter writer(ring, sink);
  std::optional<WriterThread> writing;
  Bytes* pending = nullptr;  // from the ring, not yet handed to the writer

  const auto hand_on = [&](bool last) {
    if (!writing) writing.emplace(ring, writer);
    ring.publish(last);
    pending = nullptr;
  };
  // Writes what came before (`last`: all of it, the sink then settled) and ends
  // with `error`, unless a write failed first. Without a writer's thread, this
  // thread does the writer's part.
  const auto written_then = [&](bool last,
                                std::optional<StepError> error) -> std::expected<void, StepError> {
    if (pending != nullptr) {
      ring.publish(last);
      pending = nullptr;
    }
    if (writing) {
      writing->finish();
    } else {
      ring.close(/*drop_pending=*/false);
      writer.run();
    }
    if (writer.error() != 0) return fail(Step::write, io_fault(writer.error()));
    if (error) return std::unexpected(std::move(*error));
    return {};
  };

  for (;;) {
    const auto read = source.read(buffers.input);
    if (!read) {
      // A signal asking the stream to stop interrupts a read that waits for input.
      if (read.error() == EINTR && !watch.stopped()) continue;
      if (read.error() == EINTR) return fail(Step::cancelled, Code::cancelled);
      return written_then(false, StepError{Step::read, io_fault(read.error())});
    }
    if (!watch.chunk_read(*read)) return fail(Step::cancelled, Code::cancelled);
    if (*read != 0 && pending != nullptr) hand_on(false);
    if (pending == nullptr) {
      pending = ring.acquire();
      if (pending == nullptr) return written_then(false, std::nullopt);  // the writer failed
      pending->clear();
    }
    const std::size_t before = pending->size();
    const TransformResult transformed =
        *read == 0 ? transform.finish(*pending)
                   : transform.update(ByteView(buffers.input).first(*read), *pending);
    if (!transformed) {
      pending->resize(before);  // what came before this call still goes out
      return written_then(false, StepError{Step::cipher, transformed.error()});
    }
    if (tap && pending->size() > before) tap(ByteView(*pending).subspan(before));
    if (*read == 0) return written_then(true, std::nullopt);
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
  auto head = read_head(source, kContainerHeadSize, watch);
  if (!head) return std::unexpected(std::move(head.error()));
  if (identify_container(*head).strong_magic) return fail(Step::cipher, kStrongNotStreamed);
  ReplayedSource replayed(source, *head);
  return pump(replayed, *transform, sink, buffers, watch);
}

}  // namespace sealdrop
