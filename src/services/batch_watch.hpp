// What a running batch follows between the chunks of its files: the count of
// bytes read, and a request to stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "services/byte_progress.hpp"

namespace sealdrop {

// The message of every item a stopped batch did not finish.
inline constexpr std::string_view kCancelledMessage = "已取消";

// Both parts optional: a single-file job follows nothing.
struct BatchWatch {
  ByteProgress* bytes = nullptr;
  const std::atomic<bool>* stop = nullptr;

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  // Called once per chunk read: counts it, and answers whether to go on.
  bool chunk_read(std::size_t size) const {
    if (bytes != nullptr) bytes->add(size);
    return !stopped();
  }
};

}  // namespace sealdrop
