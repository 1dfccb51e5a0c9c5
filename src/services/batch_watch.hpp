// What a running batch follows between the chunks of its files: the count of
// bytes read, and a request to stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "services/byte_progress.hpp"

namespace sealdrop {

// Follows the reading of one file of a batch, on the thread that reads it.
class FileReads {
 public:
  virtual void chunk_read(std::size_t size) = 0;

 protected:
  ~FileReads() = default;
};

// Every part optional: a single-file job follows nothing.
struct BatchWatch {
  ByteProgress* bytes = nullptr;
  const std::atomic<bool>* stop = nullptr;
  FileReads* file = nullptr;

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  // Called once per chunk read: counts it, and answers whether to go on. The
  // file's follower hears of the chunk after it is counted (a file started on
  // the strength of it counts after it) but before a count due is sent, which
  // may keep this thread a while.
  bool chunk_read(std::size_t size) const {
    ByteProgress::Due due = bytes != nullptr ? bytes->count(size) : ByteProgress::Due{};
    if (file != nullptr) file->chunk_read(size);
    if (bytes != nullptr) bytes->send(std::move(due));
    return !stopped();
  }
};

}  // namespace sealdrop
