#include "services/chunk_ring.hpp"

namespace sealdrop {

// Slot i % size holds chunk i. The producer may fill chunk `published_` once
// every earlier use of its slot has been released.
Bytes* ChunkRing::acquire() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return quit_ || published_ - released_ < slots_.size(); });
  if (quit_) return nullptr;
  return &slots_[published_ % slots_.size()];
}

void ChunkRing::publish(bool last) {
  {
    std::lock_guard lock(mutex_);
    ++published_;
    last_published_ = last;
  }
  changed_.notify_all();
}

void ChunkRing::close(bool drop_pending) {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (drop_pending) published_ = taken_;
  }
  changed_.notify_all();
}

std::optional<ChunkRing::Chunk> ChunkRing::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || taken_ < published_; });
  if (taken_ == published_) return std::nullopt;
  const std::size_t index = taken_++;
  return Chunk{&slots_[index % slots_.size()], last_published_ && index + 1 == published_};
}

void ChunkRing::release() {
  {
    std::lock_guard lock(mutex_);
    ++released_;
  }
  changed_.notify_all();
}

void ChunkRing::quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
}

}  // namespace sealdrop
