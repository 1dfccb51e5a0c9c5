// The stream pump on its own: a source in memory, a sink that records what it
// was given (and can fail), the real cipher. The pump writes on a thread of its
// own; whatever way it ends, it has joined it before it returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <thread>

#include "services/io_error.hpp"
#include "services/stream_pump.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::array<std::uint8_t, kIvSize> kIv{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

const Key& test_key() {
  static const Key key = normalize_key("pump");
  return key;
}

// Hands out `bytes` at most `piece` at a time. The read numbered `fail_at`
// (from 1) fails with EIO; the one numbered `stop_at` first sets `stop`.
class MemorySource final : public ByteSource {
 public:
  MemorySource(Bytes bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    ++reads;
    if (reads == fail_at) return std::unexpected(EIO);
    if (reads == stop_at && stop != nullptr) stop->store(true);
    const std::size_t count = std::min({buffer.size(), piece_, bytes_.size() - given_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(given_), count, buffer.begin());
    given_ += count;
    return count;
  }

  std::size_t reads = 0;
  std::size_t fail_at = 0;
  std::size_t stop_at = 0;
  std::atomic<bool>* stop = nullptr;

 private:
  Bytes bytes_;
  std::size_t piece_;
  std::size_t given_ = 0;
};

enum class SinkFault { none, fails, throws };

// Keeps what it is given and the thread that gave it. Write number `fail_at`
// (from 1) fails with ENOSPC or throws, as `fault` says; `settle_fails` makes
// the settling fail with EIO.
class RecordingSink final : public ByteSink {
 public:
  IoResult<void> write(ByteView bytes) override {
    std::lock_guard lock(mutex_);
    writer = std::this_thread::get_id();
    ++writes;
    if (writes == fail_at && fault == SinkFault::throws) throw std::bad_alloc();
    if (writes == fail_at && fault == SinkFault::fails) return std::unexpected(ENOSPC);
    if (settled) wrote_after_settling = true;
    written.insert(written.end(), bytes.begin(), bytes.end());
    return {};
  }
  IoResult<void> settle() override {
    std::lock_guard lock(mutex_);
    settled = true;
    if (settle_fails) return std::unexpected(EIO);
    return {};
  }

  std::size_t fail_at = 0;
  SinkFault fault = SinkFault::none;
  bool settle_fails = false;

  Bytes written;
  std::size_t writes = 0;
  bool settled = false;
  bool wrote_after_settling = false;
  std::thread::id writer;

 private:
  std::mutex mutex_;
};

// What the cipher gives for `plaintext` in one piece.
Bytes encrypted(ByteView plaintext) {
  Encryptor encryptor(test_key(), kIv);
  Bytes out;
  encryptor.update(plaintext, out);
  encryptor.finish(out);
  return out;
}

Transform fixed_iv_encryptor() {
  return Transform(Encryptor(test_key(), kIv));
}

bool starts_with(const Bytes& whole, const Bytes& prefix) {
  return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

struct Pumped {
  std::expected<void, StepError> result;
  Bytes tapped;
};

Pumped run_pump(MemorySource& source, Transform& transform, RecordingSink& sink,
                const BatchWatch& watch = {}) {
  StreamBuffers buffers;
  Pumped pumped{{}, {}};
  pumped.result = pump(source, transform, sink, buffers, watch, [&](ByteView bytes) {
    pumped.tapped.insert(pumped.tapped.end(), bytes.begin(), bytes.end());
  });
  return pumped;
}

TEST(Pump, WritesTheWholeStreamInOrderForEverySizeAndReadPattern) {
  const std::size_t sizes[] = {0, 1, 16, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB + 7, 9 * kMiB};
  // Whole chunks, pieces that do not divide a chunk, a page at a time.
  const std::size_t pieces[] = {kMiB, 100'003, 4096};
  for (const std::size_t size : sizes) {
    for (const std::size_t piece : pieces) {
      if (piece == 4096 && size > 2 * kMiB) continue;  // thousands of reads say nothing new
      SCOPED_TRACE(testing::Message() << size << " bytes read " << piece << " at a time");
      const Bytes plaintext = jpeg_content(size);
      MemorySource source(plaintext, piece);
      RecordingSink sink;
      Transform transform = fixed_iv_encryptor();
      const Pumped pumped = run_pump(source, transform, sink);
      ASSERT_TRUE(pumped.result) << pumped.result.error().cause;
      EXPECT_EQ(sink.written, encrypted(plaintext));
      EXPECT_EQ(pumped.tapped, sink.written) << "the tap sees what is written, in order";
      EXPECT_TRUE(sink.settled);
      EXPECT_FALSE(sink.wrote_after_settling);
      // A stream longer than its first read is written on a thread of its own.
      EXPECT_EQ(sink.writer != std::this_thread::get_id(), source.reads > 2);
    }
  }
}

TEST(Pump, ASinkThatFailsEndsAtWriteWithItsErrorAndStopsReading) {
  struct Case {
    const char* name;
    std::size_t fail_at;
    SinkFault fault;
    bool settle_fails;
    std::string cause;
  };
  const Case cases[] = {
      {"first write", 1, SinkFault::fails, false, io_error_text(ENOSPC)},
      {"third write", 3, SinkFault::fails, false, io_error_text(ENOSPC)},
      {"a write that throws", 2, SinkFault::throws, false, io_error_text(ENOMEM)},
      {"the settling", 0, SinkFault::none, true, io_error_text(EIO)},
  };
  const std::size_t size = 16 * kMiB;
  const Bytes plaintext = jpeg_content(size);
  const Bytes whole = encrypted(plaintext);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(plaintext, kMiB);
    RecordingSink sink;
    sink.fail_at = c.fail_at;
    sink.fault = c.fault;
    sink.settle_fails = c.settle_fails;
    Transform transform = fixed_iv_encryptor();
    const Pumped pumped = run_pump(source, transform, sink);
    ASSERT_FALSE(pumped.result);
    EXPECT_EQ(pumped.result.error().step, Step::write);
    EXPECT_EQ(pumped.result.error().cause, c.cause);
    EXPECT_TRUE(starts_with(whole, sink.written));
    if (c.fail_at == 0) {
      EXPECT_EQ(sink.written, whole);
      continue;
    }
    EXPECT_EQ(sink.writes, c.fail_at) << "nothing is written after a failed write";
    EXPECT_FALSE(sink.settled);
    // The reader runs ahead by no more than the chunks waiting for the writer,
    // and the one whose output waits to learn whether it is the last.
    EXPECT_LE(source.reads, c.fail_at + StreamBuffers::kWriteQueue + 2);
  }
}

TEST(Pump, ASourceThatFailsEndsAtReadAfterWritingWhatCameBefore) {
  for (const std::size_t fail_at : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    SCOPED_TRACE(fail_at);
    const Bytes plaintext = jpeg_content(10 * kMiB);
    MemorySource source(plaintext, kMiB);
    source.fail_at = fail_at;
    RecordingSink sink;
    Transform transform = fixed_iv_encryptor();
    const Pumped pumped = run_pump(source, transform, sink);
    ASSERT_FALSE(pumped.result);
    EXPECT_EQ(pumped.result.error().step, Step::read);
    EXPECT_EQ(pumped.result.error().cause, io_error_text(EIO));
    // Every chunk read before the failure went through the cipher and was written.
    EXPECT_EQ(sink.written, pumped.tapped);
    EXPECT_EQ(pumped.tapped.size(), fail_at == 1 ? 0 : (fail_at - 1) * kMiB + kIvSize);
    EXPECT_FALSE(sink.settled);
  }
}

TEST(Pump, AStopMidStreamEndsAsCancelledAndWritesNothingAfterIt) {
  for (const std::size_t stop_at : {std::size_t{1}, std::size_t{4}, std::size_t{11}}) {
    SCOPED_TRACE(stop_at);
    const Bytes plaintext = jpeg_content(12 * kMiB);
    std::atomic<bool> stop{false};
    MemorySource source(plaintext, kMiB);
    source.stop_at = stop_at;
    source.stop = &stop;
    RecordingSink sink;
    Transform transform = fixed_iv_encryptor();
    const Pumped pumped = run_pump(source, transform, sink, BatchWatch{nullptr, &stop});
    ASSERT_FALSE(pumped.result);
    EXPECT_EQ(pumped.result.error().step, Step::cancelled);
    EXPECT_EQ(pumped.result.error().cause, "已取消");
    EXPECT_EQ(source.reads, stop_at) << "nothing is read after the stop";
    // The chunk read with the stop is never written; those before may be.
    EXPECT_TRUE(starts_with(pumped.tapped, sink.written));
    EXPECT_EQ(pumped.tapped.size(), stop_at == 1 ? 0 : (stop_at - 1) * kMiB + kIvSize);
    EXPECT_FALSE(sink.settled);
  }
}

// Refuses the update numbered `refuse_at` (from 1); passes bytes through until then.
struct RefusingCipher {
  std::size_t refuse_at;
  std::size_t updates = 0;
  TransformResult update(ByteView chunk, Bytes& out) {
    if (++updates == refuse_at) return std::unexpected(with_text(Code::internal, "refused"));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return {};
  }
  TransformResult finish(Bytes&) { return {}; }
};

TEST(Pump, ACipherRefusalEndsAtCipherWithWhatCameBeforeWritten) {
  const Bytes plaintext = jpeg_content(8 * kMiB + 5);
  for (const std::size_t refuse_at : {std::size_t{1}, std::size_t{3}, std::size_t{9}}) {
    SCOPED_TRACE(refuse_at);
    MemorySource source(plaintext, kMiB);
    RecordingSink sink;
    Transform transform{RefusingCipher{refuse_at}};
    const Pumped pumped = run_pump(source, transform, sink);
    ASSERT_FALSE(pumped.result);
    EXPECT_EQ(pumped.result.error().step, Step::cipher);
    EXPECT_EQ(pumped.result.error().cause, "refused");
    const Bytes before(plaintext.begin(),
                       plaintext.begin() + static_cast<std::ptrdiff_t>((refuse_at - 1) * kMiB));
    EXPECT_EQ(sink.written, before);
    EXPECT_FALSE(sink.settled);
  }

  // The real cipher refuses at the end: every block but the held-back last one is out.
  const Bytes wrong = wrong_password_container(plaintext, "right", "wrong");
  MemorySource source(wrong, kMiB);
  RecordingSink sink;
  Transform transform{Decryptor(normalize_key("wrong"))};
  const Pumped pumped = run_pump(source, transform, sink);
  ASSERT_FALSE(pumped.result);
  EXPECT_EQ(pumped.result.error().step, Step::cipher);
  EXPECT_EQ(sink.written.size(), wrong.size() - 2 * kIvSize);
  EXPECT_FALSE(sink.settled);
}

}  // namespace
}  // namespace sealdrop
