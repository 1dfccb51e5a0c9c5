// Memory the operating system handles for secrets.
#pragma once

#include <cstddef>
#include <memory>

namespace sealdrop::platform {

// Zeroes memory in a way the optimiser cannot drop; for code that cannot reach libcrypto's
// own (the allocator's replacement).
void wipe(void* data, std::size_t size) noexcept;

// The bytes malloc really set aside for `block` (at least what was asked for).
std::size_t usable_size(void* block) noexcept;

// Makes the process non-dumpable: no core file is written should it crash, and other
// processes of the same user cannot read its memory.
void refuse_core_dumps() noexcept;

// Whole pages of their own, zero-filled: locked in memory so that they never reach swap,
// or, where the limit on locked memory refuses that, left out of core dumps. Wiped and
// unmapped when dropped.
class SecretPages {
 public:
  // Throws std::bad_alloc when no pages can be mapped.
  explicit SecretPages(std::size_t at_least);

  char* data() const { return pages_.get(); }
  // The whole mapping: at least what was asked for, never 0.
  std::size_t size() const { return pages_.get_deleter().size; }
  bool locked() const { return pages_.get_deleter().locked; }

 private:
  struct Unmap {
    std::size_t size = 0;
    bool locked = false;
    void operator()(char* pages) const noexcept;
  };
  static std::unique_ptr<char, Unmap> map(std::size_t at_least);

  std::unique_ptr<char, Unmap> pages_;
};

}  // namespace sealdrop::platform
