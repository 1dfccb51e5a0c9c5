#include "utils/secret_memory.hpp"

#include "platform/memory.hpp"
#include "utils/bytes.hpp"

namespace sealdrop {

void refuse_core_dumps() noexcept {
  platform::refuse_core_dumps();
}

namespace {

// Deeper than any call that handles a password goes, and far within a thread's stack.
constexpr std::size_t kScrubbedDepth = 64 * 1024;

[[gnu::noinline]] void scrub_stack_below() noexcept {
  unsigned char area[kScrubbedDepth];
  secure_wipe(area, sizeof area);
  asm volatile("" : : "r"(area) : "memory");  // the area counts as used: not optimised away
}

#if defined(__x86_64__)
// The C library's string functions use them too (ymm16 and up) where the processor has them.
[[gnu::target("avx512f")]] void clear_avx512_registers() noexcept {
  asm volatile(
      "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
      "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
      "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
      "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
      "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
      "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
      "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
      "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31" ::
          : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24",
            "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

[[gnu::target("avx")]] void clear_avx_registers() noexcept {
  asm volatile("vzeroall" ::
                   : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                     "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

void clear_sse_registers() noexcept {
  asm volatile(
      "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
      "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
      "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
      "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
      "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
      "pxor %%xmm15, %%xmm15" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
            "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
#endif

// Every vector register is the caller's to lose across a call: clearing them here is free.
void clear_vector_registers() noexcept {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f")) clear_avx512_registers();
  if (__builtin_cpu_supports("avx")) {
    clear_avx_registers();
  } else {
    clear_sse_registers();
  }
#endif
}

}  // namespace

void scrub_password_traces() noexcept {
  // Registers first: the stack's wiping may bind a symbol, saving them below the area wiped.
  clear_vector_registers();
  scrub_stack_below();
}

LockedBytes::LockedBytes(std::size_t capacity) : pages_(capacity), capacity_(capacity) {}

}  // namespace sealdrop
