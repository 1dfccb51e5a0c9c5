// Keeping a password out of swap and out of core dumps.
#pragma once

#include <cstddef>

#include "platform/memory.hpp"

namespace sealdrop {

// Makes the process non-dumpable: no core file is written should it crash, and other
// processes of the same user cannot read its memory. For the programs that take a password.
void refuse_core_dumps() noexcept;

// Clears the vector registers, and overwrites the stack below the caller's frame, where the
// frames of the calls it has made lie. A copy of a password passes through vector registers
// and stays in them until they are reused; whatever saves them on the stack later keeps it
// there after the call returned: the dynamic linker binding a symbol at its first call, a new
// thread, which starts with its creator's registers. For a loop to call after each call it
// has handled, before that call's answer goes out, on every thread that handled it.
void scrub_password_traces() noexcept;

// Pages of their own for one secret: locked in memory (mlock) so that they never reach swap,
// or, where the limit on locked memory refuses that, left out of core dumps (MADV_DONTDUMP).
// Zero-filled at first; wiped and unmapped when dropped.
class LockedBytes {
 public:
  // Throws std::bad_alloc when no pages can be mapped.
  explicit LockedBytes(std::size_t capacity);

  char* data() { return pages_.data(); }
  const char* data() const { return pages_.data(); }
  std::size_t capacity() const { return capacity_; }
  // False when only MADV_DONTDUMP could be set.
  bool locked() const { return pages_.locked(); }

 private:
  platform::SecretPages pages_;
  std::size_t capacity_ = 0;
};

}  // namespace sealdrop
