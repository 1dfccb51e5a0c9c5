// Hands chunks from one thread to another, in order, through a fixed set of
// buffers: the producer fills a free one and publishes it, the consumer takes
// the published ones in turn and gives them back. Either side can end the
// hand-over early, so that neither waits for a partner that has gone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>

#include "utils/bytes.hpp"

namespace sealdrop {

class ChunkRing {
 public:
  // The ring hands out `slots` and nothing else; they must outlive it.
  explicit ChunkRing(std::span<Bytes> slots) : slots_(slots) {}
  ChunkRing(const ChunkRing&) = delete;
  ChunkRing& operator=(const ChunkRing&) = delete;

  // Producer: a free buffer to fill, waiting for one; null once the consumer has quit.
  Bytes* acquire();
  // Producer: the buffer acquire() gave is full; `last` when no chunk follows it.
  void publish(bool last);
  // Producer: no more chunks. With `drop_pending`, the consumer does not see the
  // ones published but not yet taken either.
  void close(bool drop_pending);

  struct Chunk {
    const Bytes* bytes;
    bool last;
  };
  // Consumer: the next published chunk, waiting for it; none once the producer
  // has closed and nothing it still wants seen is left.
  std::optional<Chunk> next();
  // Consumer: done with the chunk next() gave.
  void release();
  // Consumer: takes nothing more; the producer's acquire() answers null from now on.
  void quit();

 private:
  std::span<Bytes> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t published_ = 0;  // chunks published so far
  std::size_t taken_ = 0;      // chunks given to the consumer
  std::size_t released_ = 0;   // chunks the consumer gave back
  bool last_published_ = false;
  bool closed_ = false;
  bool quit_ = false;
};

}  // namespace sealdrop
