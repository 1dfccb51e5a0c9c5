// When the files of a batch run side by side. The batch starts them in input
// order; a worker takes each, and each finishes (is named, committed, given
// its row) only after every file before it has, so that a parallel batch ends
// exactly as one run file by file would.
//
// A file starts only while a worker is free and every file still running has
// read its first chunk and has at most one chunk left to read; a file of more
// than that starts only once every file before it has finished. A large file
// keeps the disk busy on its own, so another one beside it would only share
// the disk; small files wait on their flushes and gain from running side by
// side. A file's first chunk comes after its key derivation, which takes a lot
// of memory and is shown file by file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "services/batch_watch.hpp"

namespace sealdrop {

class BatchSchedule {
 public:
  static constexpr std::uint64_t kSideBySideBelow = std::uint64_t{1} << 20;

  BatchSchedule(std::size_t files, std::size_t workers);
  BatchSchedule(const BatchSchedule&) = delete;
  BatchSchedule& operator=(const BatchSchedule&) = delete;

  // The batch: waits until file `index`, of `size` bytes as the batch began,
  // may start, or until `watch` asks to stop and something running changes.
  void wait_for_start(std::size_t index, std::uint64_t size, const BatchWatch& watch);
  // The batch: file `index`, of `size` bytes, goes to a worker.
  void start(std::size_t index, std::uint64_t size);
  // The batch: file `index` is not run; it finishes in its turn with nothing to wait for.
  void skip(std::size_t index);
  // The batch: no file follows; the workers end once every started file is taken.
  void close();

  // A worker: the next started file, waiting for one; none once closed and all taken.
  std::optional<std::size_t> take();
  // A worker, through the file's watch: file `index` read `size` bytes.
  void chunk_read(std::size_t index, std::size_t size);
  // A worker: file `index` reads nothing more (read whole, failed or stopped).
  void reading_ended(std::size_t index);
  // A worker: waits until every file before `index` has finished.
  void wait_for_turn(std::size_t index);
  // A worker: whether every file before `index` has finished (a file larger
  // than kSideBySideBelow starts only then).
  bool in_turn(std::size_t index);
  // A worker: file `index` has finished; the worker is free.
  void finished(std::size_t index);

  // What a file's watch tells the schedule.
  class Reads final : public FileReads {
   public:
    Reads(BatchSchedule& schedule, std::size_t index) : schedule_(schedule), index_(index) {}
    void chunk_read(std::size_t size) override { schedule_.chunk_read(index_, size); }

   private:
    BatchSchedule& schedule_;
    std::size_t index_;
  };

 private:
  struct Running {
    std::size_t index;
    std::uint64_t unread;
    bool reading = false;  // its first chunk is read
    // Whether a small file may start beside it.
    bool leaves_room() const;
  };
  bool may_start(std::size_t index, std::uint64_t size) const;
  void finish_locked(std::size_t index);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t free_workers_;
  std::deque<std::size_t> queued_;
  std::vector<Running> running_;  // started and still reading
  std::vector<bool> finished_;
  std::size_t turn_ = 0;  // the first file not finished
  bool closed_ = false;
};

}  // namespace sealdrop
