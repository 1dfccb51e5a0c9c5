// Throughput of the AES-CBC cipher beside libcrypto driven directly on the same
// buffers (the ceiling): each side returns a freshly allocated result, as a
// caller of the cipher gets one.
#include <cstdint>
#include <map>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "utils/aes_cbc.hpp"

namespace sealdrop {
namespace {

// Each size is generated once and kept for the process. std::map nodes do not move, so the
// returned reference stays valid as sizes are added, and seeding with the size gives the same
// bytes every run.
const Bytes& plaintext_of(std::size_t size) {
  static std::map<std::size_t, Bytes> cache;
  auto [it, inserted] = cache.try_emplace(size);
  if (inserted) {
    std::mt19937_64 rng(size);
    it->second.resize(size);
    for (auto& b : it->second) b = static_cast<std::uint8_t>(rng());
  }
  return it->second;
}

// Argument 16 gets one phrase and every other value the other. raw_cipher and container_of go by
// key.size() of the result, and report goes by the argument.
Key key_of(std::int64_t size) {
  return normalize_key(size == 16 ? "short secret" : "a rather longer secret phrase");
}

const Bytes& container_of(std::size_t size, const Key& key) {
  static std::map<std::pair<std::size_t, std::size_t>, Bytes> cache;
  // The cache is keyed by plaintext size and key size, not key bytes, which relies on key_of
  // giving one key per argument. Encryption happens once, outside any timed loop.
  auto [it, inserted] = cache.try_emplace({size, key.size()});
  if (inserted) it->second = encrypt_data(plaintext_of(size), key).value();
  return it->second;
}

void report(benchmark::State& state, std::size_t bytes) {
  // Bytes per second are the length times the iterations. key_bits turns the key argument into
  // bits, so 16 becomes 128 and 32 becomes 256.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["key_bits"] = static_cast<double>(state.range(0) * 8);
}

// ---------------------------------------------------------------- the core

void BM_CoreEncrypt(benchmark::State& state) {
  const Key key = key_of(state.range(0));
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    auto container = encrypt_data(plaintext, key);
    // Touching the result keeps the call and its allocation from being optimised away.
    benchmark::DoNotOptimize(container->data());
  }
  report(state, plaintext.size());
}

void BM_CoreDecrypt(benchmark::State& state) {
  const Key key = key_of(state.range(0));
  const Bytes& container = container_of(static_cast<std::size_t>(state.range(1)), key);
  for (auto _ : state) {
    auto plaintext = decrypt_data(container, key);
    benchmark::DoNotOptimize(plaintext->data());
  }
  // Counted over the cipher text without its IV, so any padding is included.
  report(state, container.size() - kIvSize);
}

// ---------------------------------------------------------------- raw libcrypto

using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_CIPHER* raw_cipher(std::size_t key_size) {
  // Fetched once with the default library context and kept for the process; any key size but 16
  // selects AES-256.
  static EVP_CIPHER* aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  static EVP_CIPHER* aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return key_size == 16 ? aes128 : aes256;
}

// One EVP call over the whole buffer with libcrypto's own padding, into an
// uninitialised allocation.
std::size_t raw_evp(const Key& key, const std::uint8_t* iv, ByteView in, std::uint8_t* out,
                    bool encrypt) {
  CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // The flag picks the direction and default padding stays on, so out needs room for in.size()
  // plus one block.
  EVP_CipherInit_ex2(ctx.get(), raw_cipher(key.size()), key.bytes().data(), iv, encrypt, nullptr);
  int n = 0, last = 0;
  EVP_CipherUpdate(ctx.get(), out, &n, in.data(), static_cast<int>(in.size()));
  // Final pads when encrypting and checks and strips padding when decrypting; a failure aborts the
  // process.
  if (EVP_CipherFinal_ex(ctx.get(), out + n, &last) != 1) std::abort();
  return static_cast<std::size_t>(n + last);
}

void BM_EvpEncrypt(benchmark::State& state) {
  const Key key = key_of(state.range(0));
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    std::uint8_t iv[kIvSize];
    // Drawn inside the timed loop, so the OS random call is timed with the cipher.
    if (!os_random(iv)) std::abort();
    // new[] leaves the bytes uninitialised, and the cipher text is written after a kIvSize gap.
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[plaintext.size() + 2 * kBlockSize]);
    benchmark::DoNotOptimize(raw_evp(key, iv, plaintext, out.get() + kIvSize, true));
    benchmark::DoNotOptimize(out.get());
  }
  report(state, plaintext.size());
}

void BM_EvpDecrypt(benchmark::State& state) {
  const Key key = key_of(state.range(0));
  const Bytes& container = container_of(static_cast<std::size_t>(state.range(1)), key);
  // The container's first kIvSize bytes serve as the IV, and only the rest is decrypted.
  const ByteView body = ByteView(container).subspan(kIvSize);
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[body.size()]);
    benchmark::DoNotOptimize(raw_evp(key, container.data(), body, out.get(), false));
    benchmark::DoNotOptimize(out.get());
  }
  report(state, body.size());
}

void BM_EvpDecryptZeroed(benchmark::State& state) {
  const Key key = key_of(state.range(0));
  const Bytes& container = container_of(static_cast<std::size_t>(state.range(1)), key);
  const ByteView body = ByteView(container).subspan(kIvSize);
  for (auto _ : state) {
    // Unlike BM_EvpDecrypt's new[] buffer, the output here is a Bytes of the body's size; that
    // difference is what this variant measures.
    Bytes out(body.size());
    benchmark::DoNotOptimize(raw_evp(key, container.data(), body, out.data(), false));
    benchmark::DoNotOptimize(out.data());
  }
  report(state, body.size());
}

void sizes(benchmark::internal::Benchmark* b) {
  // This gives four pairs: keys of 16 and 32 bytes, each with 1 MiB (1 << 20 = 1048576 bytes) and
  // 64 MiB of data, timed by wall clock.
  for (std::int64_t key : {16, 32})
    for (std::int64_t mib : {1, 64}) b->Args({key, mib << 20});
  b->ArgNames({"key", "bytes"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_CoreEncrypt)->Apply(sizes);
BENCHMARK(BM_EvpEncrypt)->Apply(sizes);
BENCHMARK(BM_CoreDecrypt)->Apply(sizes);
BENCHMARK(BM_EvpDecrypt)->Apply(sizes);
BENCHMARK(BM_EvpDecryptZeroed)->Apply(sizes);

}  // namespace
}  // namespace sealdrop

BENCHMARK_MAIN();
