// Linked into the programs that receive passwords (the app and the runner): every block
// freed through C++'s operator delete is wiped before it goes back to malloc. The bridge's
// own buffers are wiped where they are used, but a library may keep a private copy of a
// message (the JSON lexer keeps the raw text of its last token) and free it later; this
// catches those copies too. Blocks that C code frees with free() are not covered.
//
// Not built under AddressSanitizer, which replaces the allocator itself.
#if !defined(__SANITIZE_ADDRESS__)

#include <cstdlib>
#include <new>

#include "platform/memory.hpp"

namespace {

void wipe_and_free(void* block) noexcept {
  if (block == nullptr) return;
  sealdrop::platform::wipe(block, sealdrop::platform::usable_size(block));
  std::free(block);
}

}  // namespace

// operator new stays the library's (malloc, or aligned_alloc for over-aligned types):
// free() pairs with both.
void operator delete(void* block) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block) noexcept {
  wipe_and_free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  wipe_and_free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  wipe_and_free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  wipe_and_free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  wipe_and_free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  wipe_and_free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  wipe_and_free(block);
}

#endif
