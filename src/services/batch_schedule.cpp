/*
 * Keeps the state shared by the batch thread and its workers under one mutex, and wakes every
 * waiter through one condition variable after each change. The batch calls wait_for_start() and
 * then start() or skip() for each file in order, then close(). Each worker loops on take(),
 * reports chunks, and ends a file with reading_ended() and finished(). turn_ moves only through
 * finish_locked(), so it is always the first index not yet finished or skipped.
 */
#include "services/batch_schedule.hpp"

#include <algorithm>

namespace sealdrop {

BatchSchedule::BatchSchedule(std::size_t files, std::size_t workers)
    : free_workers_(workers), finished_(files, false) {}

bool BatchSchedule::Running::leaves_room() const {
  return reading && unread <= kSideBySideBelow;
}

bool BatchSchedule::may_start(std::size_t index, std::uint64_t size) const {
  // Each file started but not yet taken already holds a free worker: with 2 workers free and 2
  // files queued, nothing more starts.
  if (free_workers_ <= queued_.size()) return false;
  if (size > kSideBySideBelow) return turn_ == index;  // every file before it has finished
  return std::ranges::all_of(running_, &Running::leaves_room);
}

void BatchSchedule::wait_for_start(std::size_t index, std::uint64_t size, const BatchWatch& watch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return may_start(index, size) || watch.stopped(); });
}

void BatchSchedule::start(std::size_t index, std::uint64_t size) {
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(index);
    running_.push_back({index, size});
  }
  changed_.notify_all();
}

void BatchSchedule::skip(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    finish_locked(index);
  }
  changed_.notify_all();
}

void BatchSchedule::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<std::size_t> BatchSchedule::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !queued_.empty(); });
  if (queued_.empty()) return std::nullopt;
  const std::size_t index = queued_.front();
  queued_.pop_front();
  // The worker stays busy until finished() gives it back; a skipped file never takes one.
  --free_workers_;
  return index;
}

void BatchSchedule::chunk_read(std::size_t index, std::size_t size) {
  bool opened_up = false;
  {
    std::lock_guard lock(mutex_);
    const auto file = std::ranges::find(running_, index, &Running::index);
    if (file == running_.end()) return;
    const bool left_room = file->leaves_room();
    file->reading = true;
    // The subtraction stops at 0, so a file that grew past its starting size cannot wrap around.
    file->unread -= std::min<std::uint64_t>(file->unread, size);
    // For a 2.5 MiB file, 1.5 MiB is unread after the first 1 MiB chunk, which leaves no room.
    // After the next chunk 0.5 MiB is unread, room opens, and the waiters wake.
    opened_up = !left_room && file->leaves_room();
  }
  // Only a change that may let the next file start wakes the batch: chunks are many.
  if (opened_up) changed_.notify_all();
}

void BatchSchedule::reading_ended(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    // The file no longer holds back small files, but its worker stays taken until finished().
    std::erase_if(running_, [&](const Running& file) { return file.index == index; });
  }
  changed_.notify_all();
}

void BatchSchedule::wait_for_turn(std::size_t index) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return turn_ >= index; });
}

bool BatchSchedule::in_turn(std::size_t index) {
  std::lock_guard lock(mutex_);
  return turn_ >= index;
}

void BatchSchedule::finished(std::size_t index) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(running_, [&](const Running& file) { return file.index == index; });
    finish_locked(index);
    ++free_workers_;
  }
  changed_.notify_all();
}

void BatchSchedule::finish_locked(std::size_t index) {
  // `index` must be below the file count given to the constructor. If file 2 is already done,
  // finishing 0 and then 1 moves turn_ from 0 to 1, then to 3.
  finished_[index] = true;
  while (turn_ < finished_.size() && finished_[turn_]) ++turn_;
}

}  // namespace sealdrop
