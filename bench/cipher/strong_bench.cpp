// The strong container's costs: one key derivation at the default Argon2id
// parameters (time, and the process's peak memory after it), and chunk
// throughput beside the compatible container, both streamed through 1 MiB
// pieces into a reused buffer as a file job drives them.
#include <sys/resource.h>

#include <cstdint>
#include <random>

#include <benchmark/benchmark.h>

#include "utils/catalog.hpp"
#include "utils/strong_container.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop::strong {
namespace {

// in_pieces hands update pieces of 1 << 20 = 1048576 bytes, and the last piece may be shorter.
constexpr std::size_t kPiece = 1 << 20;
// Throughput runs derive with these, so that the chunks are what is timed.
constexpr KdfParams kCheapKdf{32, 1, 1};

// ru_maxrss is the whole process's high-water mark and never falls, so a reading includes every
// earlier peak.
double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// One buffer is shared by all benchmarks and regenerated whenever a different size is asked for,
// which invalidates earlier references. Every throughput run here asks for 64 MiB, so it is built
// once.
const Bytes& plaintext_of(std::size_t size) {
  static Bytes data;
  if (data.size() != size) {
    std::mt19937_64 rng(size);
    data.resize(size);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  }
  return data;
}

// Registered first, so that the peak is the derivation's and not a buffer's.
void BM_DeriveKeysDefault(benchmark::State& state) {
  // A fixed salt and seed mean every iteration derives from the same inputs.
  const std::array<std::uint8_t, kSaltSize> salt{};
  const std::array<std::uint8_t, kSeedSize> seed{};
  for (auto _ : state) {
    auto keys = derive_file_keys("a password of ordinary length", kDefaultKdf, salt, seed);
    // A failed derivation marks the run as errored with the error's text.
    if (!keys) state.SkipWithError(text(keys.error()).c_str());
    benchmark::DoNotOptimize(keys);
  }
  // The configured KiB figure is shown in MiB, beside the process peak read once after all
  // iterations.
  state.counters["memory_MiB"] = kDefaultKdf.memory_kib / 1024.0;
  state.counters["passes"] = kDefaultKdf.passes;
  state.counters["lanes"] = kDefaultKdf.lanes;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

// feed gets consecutive views of at most kPiece bytes: 64 MiB gives 64 calls, 2.5 MiB gives pieces
// of 1, 1 and 0.5 MiB, and empty data gives none.
template <typename Feed>
void in_pieces(ByteView data, Feed feed) {
  for (std::size_t at = 0; at < data.size(); at += kPiece)
    feed(data.subspan(at, std::min(kPiece, data.size() - at)));
}

void BM_StrongEncrypt(benchmark::State& state) {
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
  Bytes out;
  // Reserved once at two pieces and cleared before each update, so the allocation is reused across
  // pieces and iterations.
  out.reserve(2 * kPiece);
  for (auto _ : state) {
    // Created in every iteration, so creation with kCheapKdf is timed along with the chunks.
    auto encryptor = StrongEncryptor::create("pw", "f.bin", plaintext.size(), kCheapKdf);
    in_pieces(plaintext, [&](ByteView piece) {
      out.clear();
      if (!encryptor->update(piece, out)) state.SkipWithError("update failed");
      benchmark::DoNotOptimize(out.data());
    });
    out.clear();
    if (!encryptor->finish(out)) state.SkipWithError("finish failed");
  }
  // Throughput counts plaintext bytes, the range(0) argument.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_StrongDecrypt(benchmark::State& state) {
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
  // Built once before the timed loop.
  const Bytes container = encrypt_strong(plaintext, "pw", "f.bin", kCheapKdf).value();
  Bytes out;
  out.reserve(2 * kPiece);
  for (auto _ : state) {
    // Opening with the password is timed each iteration; the chunks are then fed from header_size
    // on, so the header never reaches update.
    auto opened = open_strong_container(container, "pw");
    in_pieces(ByteView(container).subspan(opened->header_size), [&](ByteView piece) {
      out.clear();
      if (!opened->chunks.update(piece, out)) state.SkipWithError("update failed");
      benchmark::DoNotOptimize(out.data());
    });
    // The strong decryptor's finish takes no output buffer, unlike the compatible one's.
    if (!opened->chunks.finish()) state.SkipWithError("finish failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CompatibleEncrypt(benchmark::State& state) {
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
  const Key key = normalize_key("a password of ordinary length");
  Bytes out;
  out.reserve(2 * kPiece);
  for (auto _ : state) {
    // Takes an already normalised key, so no derivation is timed here.
    auto encryptor = Encryptor::create(key);
    in_pieces(plaintext, [&](ByteView piece) {
      out.clear();
      encryptor->update(piece, out);
      benchmark::DoNotOptimize(out.data());
    });
    out.clear();
    encryptor->finish(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CompatibleDecrypt(benchmark::State& state) {
  const Bytes& plaintext = plaintext_of(static_cast<std::size_t>(state.range(0)));
  const Key key = normalize_key("a password of ordinary length");
  const Bytes container = encrypt_data(plaintext, key).value();
  Bytes out;
  out.reserve(2 * kPiece);
  for (auto _ : state) {
    Decryptor decryptor(key);
    // The whole container, IV included, goes through update, whereas the strong side skips its
    // header.
    in_pieces(container, [&](ByteView piece) {
      out.clear();
      decryptor.update(piece, out);
      benchmark::DoNotOptimize(out.data());
    });
    out.clear();
    if (!decryptor.finish(out)) state.SkipWithError("finish failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Runs a fixed three iterations instead of a count the library picks.
BENCHMARK(BM_DeriveKeysDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// 64 << 20 = 67108864 bytes, which is 64 pieces per run.
BENCHMARK(BM_StrongEncrypt)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompatibleEncrypt)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrongDecrypt)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompatibleDecrypt)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sealdrop::strong

BENCHMARK_MAIN();
