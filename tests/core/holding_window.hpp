// A window that holds the thread of a batch inside one of its events, so that
// a test can act at a known point of a file without large files or timing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "test_support.hpp"

namespace sealdrop::test {

// Blocks the emitting thread in the first event that the first of `holds`
// accepts, then in the first later one that the second accepts, and so on,
// each time until the test lets it go on.
class HoldingWindow final : public RecordingWindow {
 public:
  using Match = std::function<bool(std::string_view event, const Json& payload)>;
  explicit HoldingWindow(std::vector<Match> holds) : holds_(std::move(holds)) {}

  void emit(std::string_view event, const Json& payload) override {
    RecordingWindow::emit(event, payload);
    std::unique_lock lock(mutex_);
    if (held_ == holds_.size() || !holds_[held_](event, payload)) return;
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ == held_; });
  }

  // Waits until the batch is held in its n-th hold.
  bool wait_until_held(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ >= n; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = held_;
    changed_.notify_all();
  }

 private:
  std::vector<Match> holds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  std::size_t released_ = 0;
};

}  // namespace sealdrop::test
