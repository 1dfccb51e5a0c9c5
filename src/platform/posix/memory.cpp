/*
 * Helpers for memory that holds secrets. They wipe memory in a way the compiler may not drop, ask
 * the allocator for block sizes, and refuse core dumps. SecretPages is an anonymous private
 * mapping, locked where possible and wiped and unmapped by its deleter.
 */
#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace sealdrop::platform {

void wipe(void* data, std::size_t size) noexcept {
  ::explicit_bzero(data, size);
}

std::size_t usable_size(void* block) noexcept {
  return ::malloc_usable_size(block);
}

void refuse_core_dumps() noexcept {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

SecretPages::SecretPages(std::size_t at_least) : pages_(map(at_least)) {}

std::unique_ptr<char, SecretPages::Unmap> SecretPages::map(std::size_t at_least) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages, with at least one: 5000 bytes on 4096-byte pages gives 8192, and 0
  // gives 4096.
  const std::size_t size = (at_least == 0 ? 1 : (at_least + page - 1) / page) * page;
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  const bool locked = ::mlock(pages, size) == 0;
  // Pages that could not be locked are kept out of core dumps instead; Unmap records which case
  // holds.
  if (!locked) ::madvise(pages, size, MADV_DONTDUMP);
  return {static_cast<char*>(pages), Unmap{size, locked}};
}

void SecretPages::Unmap::operator()(char* pages) const noexcept {
  wipe(pages, size);
  if (locked) ::munlock(pages, size);
  ::munmap(pages, size);
}

}  // namespace sealdrop::platform
