// Where the stream pump reads from and writes to: files of a batch, or plain
// descriptors (a pipe, a terminal) for a single stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/io_result.hpp"
#include "utils/bytes.hpp"

namespace sealdrop {

class ByteSource {
 public:
  // The next bytes into `buffer`, as many as are there; 0 at the end.
  virtual IoResult<std::size_t> read(std::span<std::uint8_t> buffer) = 0;

 protected:
  ~ByteSource() = default;
};

class ByteSink {
 public:
  // All of `bytes`, or the error that stopped them.
  virtual IoResult<void> write(ByteView bytes) = 0;
  // After the last write, on the thread that wrote: puts what was written on
  // disk where the sink can, so that whoever names the output waits for nothing.
  virtual IoResult<void> settle() { return {}; }

 protected:
  ~ByteSink() = default;
};

// A descriptor the caller owns and closes. A read the signal of a stop request
// interrupts, or that has waited kWaitSliceMs for input, comes back as EINTR, so
// that the pump can look at its stop flag.
class DescriptorSource final : public ByteSource {
 public:
  static constexpr int kWaitSliceMs = 200;

  explicit DescriptorSource(int fd) : fd_(fd) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_;
};

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  IoResult<void> write(ByteView bytes) override;

 private:
  int fd_;
};

// Reading and cipher buffers of one job, reused from file to file: the chunk
// being read, and the cipher's output of the chunks before it on their way to
// the writer. A few of those let the cipher run on while a write waits for the disk.
struct StreamBuffers {
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  static constexpr std::size_t kWriteQueue = 4;
  Bytes input = Bytes(kChunkSize);
  std::array<Bytes, kWriteQueue> output;
};

}  // namespace sealdrop
