/*
 * Writes and reads the strong container: a sealed header followed by the plaintext in chunks, each
 * sealed by Gcm with its own tag. StrongEncryptor::create draws salt and seed, derives the file
 * keys and seals the header. Its update writes that header once and seals each chunk as soon as
 * its bytes are in, and finish checks the byte count. open_strong_container parses and
 * authenticates a header before it returns a StrongDecryptor, which opens the data chunk by chunk.
 * Both streams keep their first fault and return it from every later call. encrypt_strong and
 * decrypt_strong run the same paths over whole buffers.
 */
#include "utils/strong_container.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>

#include "utils/catalog.hpp"
#include "utils/stored_name.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop::strong {
namespace {

// A derivation that failed while a container was being opened is told as a
// decryption's failure: "解密失败: " in front of the derivation's own words.
Fault as_reading(const Fault& derivation) {
  // Only kdf_failed keeps a code of its own, recoded for reading with its detail; any other
  // derivation fault becomes internal with the prefixed text.
  if (derivation.code == Code::kdf_failed) {
    return with_text(Code::kdf_failed_reading, std::string(derivation.text_param("detail")));
  }
  return with_text(Code::internal, "解密失败: " + text(derivation));
}

// Used when the calling code misuses a stream, not for bad input: it prints the message and
// aborts.
[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "sealdrop: %s\n", what);
  std::abort();
}

// Makes room for `extra` more bytes at the end of `out` and returns where they
// start. Grows geometrically, so that appending chunk after chunk stays linear.
std::uint8_t* grow(Bytes& out, std::size_t extra) {
  const std::size_t at = out.size();
  // For example, with size 90, capacity 100 and 20 more bytes, this reserves max(110, 200) = 200.
  if (at + extra > out.capacity()) out.reserve(std::max(at + extra, 2 * out.capacity()));
  out.resize(at + extra);
  return out.data() + at;
}

// Plaintext bytes of chunk `index` of a plaintext of `size` bytes.
std::size_t chunk_plain_size(std::uint64_t index, std::uint64_t size) {
  const std::uint64_t chunks = chunk_count(size);
  // Every chunk except the last holds kChunkSize bytes; the last holds what remains of `size`
  // after them.
  if (index + 1 < chunks) return kChunkSize;
  return static_cast<std::size_t>(size - (chunks - 1) * kChunkSize);
}

}  // namespace

// ---------------------------------------------------------------- writing

struct StrongEncryptor::State {
  State(Bytes header_bytes, const Key& payload, std::uint64_t size)
      : header(std::move(header_bytes)),
        gcm(payload, Gcm::Direction::kSeal),
        plaintext_size(size),
        chunks(chunk_count(size)) {}
  ~State() { secure_wipe(pending); }

  std::size_t current_size() const { return chunk_plain_size(index, plaintext_size); }

  void write_header(Bytes& out) {
    // The header is written once, by whichever of update or finish runs first, so an empty stream
    // still gets its header.
    if (header_written) return;
    out.insert(out.end(), header.begin(), header.end());
    header_written = true;
  }

  void seal(ByteView plain, Bytes& out) {
    // The ciphertext goes into `out` followed by its tag; the nonce is built from the chunk index
    // and a flag marking the last chunk.
    std::uint8_t* at = grow(out, plain.size() + kTagSize);
    gcm.seal(chunk_nonce(index, index + 1 == chunks), plain, at, at + plain.size());
    ++index;
  }

  Bytes header;
  bool header_written = false;
  Gcm gcm;
  std::uint64_t plaintext_size;
  std::uint64_t chunks;
  std::uint64_t index = 0;
  std::uint64_t fed = 0;
  Bytes pending;  // plaintext of the current chunk, while it is incomplete
  // Set by the first call that fails; every later update or finish returns it.
  std::optional<Fault> failure;
  bool finished = false;
};

std::expected<StrongEncryptor, Fault> StrongEncryptor::create(
    std::string_view password, std::string_view name, std::uint64_t plaintext_size,
    const KdfParams& kdf, RandomSource random, const std::atomic<bool>* stop) {
  std::array<std::uint8_t, kSaltSize> salt{};
  std::array<std::uint8_t, kSeedSize> seed{};
  // The salt is drawn before the seed; if either draw fails, the source's own fault is returned.
  if (auto drawn = random(salt); !drawn) return std::unexpected(std::move(drawn.error()));
  if (auto drawn = random(seed); !drawn) return std::unexpected(std::move(drawn.error()));
  return with_salt_and_seed(password, name, plaintext_size, kdf, salt, seed, stop);
}

std::expected<StrongEncryptor, Fault> StrongEncryptor::with_salt_and_seed(
    std::string_view password, std::string_view name, std::uint64_t plaintext_size,
    const KdfParams& kdf, std::span<const std::uint8_t, kSaltSize> salt,
    std::span<const std::uint8_t, kSeedSize> seed, const std::atomic<bool>* stop) {
  // These checks run before any key derivation: a bad name, KDF parameters outside the limits or
  // above kKdfCeiling, or a size over kMaxPlaintextSize all fail cheaply.
  if (!is_storable_name(name)) return std::unexpected(Fault(kErrUnstorableName));
  if (!kdf_within_limits(kdf) || kdf_above(kdf, kKdfCeiling))
    return std::unexpected(Fault(kErrBadParams));
  if (plaintext_size > kMaxPlaintextSize) return std::unexpected(Fault(kErrTooLarge));

  HeaderFields fields;
  fields.kdf = kdf;
  std::copy(salt.begin(), salt.end(), fields.salt.begin());
  std::copy(seed.begin(), seed.end(), fields.seed.begin());
  fields.plaintext_size = plaintext_size;
  fields.name = name;
  auto keys = derive_file_keys(password, kdf, salt, seed, stop);
  if (!keys) return std::unexpected(std::move(keys.error()));
  try {
    // The header is sealed with the derived keys, and only the payload key goes on into Gcm; a
    // failed allocation here becomes out_of_memory.
    return StrongEncryptor(new State(seal_header(fields, *keys), keys->payload, plaintext_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(Fault(Code::out_of_memory));
  }
}

StrongEncryptor::StrongEncryptor(State* state) : state_(state) {}

StrongEncryptor::StrongEncryptor(StrongEncryptor&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)) {}

StrongEncryptor& StrongEncryptor::operator=(StrongEncryptor&& other) noexcept {
  // Swapping gives this object's old state to `other`, whose destructor frees it. An object that
  // was move-constructed from holds null and may only be destroyed or assigned.
  std::swap(state_, other.state_);
  return *this;
}

StrongEncryptor::~StrongEncryptor() {
  delete state_;
}

std::uint64_t StrongEncryptor::container_size() const {
  const State& s = *state_;
  // For a 3-chunk plaintext this is the header bytes, plus the plaintext bytes, plus three tags.
  return s.header.size() + s.plaintext_size + kTagSize * s.chunks;
}

std::expected<void, Fault> StrongEncryptor::update(ByteView piece, Bytes& out) {
  State& s = *state_;
  // Calling update after finish is a programming error, so it aborts instead of returning a fault.
  if (s.finished) fatal("StrongEncryptor used after finish()");
  if (s.failure) return std::unexpected(*s.failure);
  // The header goes out even when this piece is then rejected.
  s.write_header(out);
  // fed never exceeds plaintext_size, so this subtraction cannot wrap; more input than was
  // announced fails the stream for good.
  if (piece.size() > s.plaintext_size - s.fed) {
    s.failure = Fault(kErrSizeChanged);
    return std::unexpected(*s.failure);
  }
  s.fed += piece.size();
  while (!piece.empty()) {
    const std::size_t size = s.current_size();
    // With nothing pending, whole chunks are sealed straight from `piece`: an input of 2.5 chunks
    // seals two here and leaves half a chunk in pending.
    if (s.pending.empty() && piece.size() >= size) {
      s.seal(piece.first(size), out);  // straight from the caller's buffer
      piece = piece.subspan(size);
      continue;
    }
    // Pending is topped up toward the current chunk's size; it is sealed only when full, and its
    // plaintext copy is then wiped.
    const std::size_t take = std::min(size - s.pending.size(), piece.size());
    s.pending.insert(s.pending.end(), piece.begin(),
                     piece.begin() + static_cast<std::ptrdiff_t>(take));
    piece = piece.subspan(take);
    if (s.pending.size() == size) {
      s.seal(s.pending, out);
      secure_wipe(s.pending);
    }
  }
  return {};
}

std::expected<void, Fault> StrongEncryptor::finish(Bytes& out) {
  State& s = *state_;
  if (s.finished) fatal("StrongEncryptor finished twice");
  if (s.failure) return std::unexpected(*s.failure);
  // This is set before the checks, so a second finish aborts even when this one fails on the size.
  s.finished = true;
  s.write_header(out);
  if (s.fed != s.plaintext_size) {
    s.failure = Fault(kErrSizeChanged);
    return std::unexpected(*s.failure);
  }
  if (s.plaintext_size == 0) s.seal({}, out);  // the one chunk: a tag over nothing
  // update seals each chunk as soon as it fills, so when fed equals the size every chunk is
  // already sealed; a mismatch aborts.
  if (s.index != s.chunks) fatal("StrongEncryptor: chunks left unsealed");
  return {};
}

// ---------------------------------------------------------------- reading

struct StrongDecryptor::State {
  State(const Key& payload, std::uint64_t size)
      : gcm(payload, Gcm::Direction::kOpen), plaintext_size(size), chunks(chunk_count(size)) {}

  bool done() const { return index == chunks; }
  // A sealed chunk is its plaintext size plus one tag, so every chunk's length follows from the
  // plaintext size in the header.
  std::size_t sealed_size() const { return chunk_plain_size(index, plaintext_size) + kTagSize; }

  // Appends the chunk's plaintext to `out` only when its tag verifies.
  bool open(ByteView sealed, Bytes& out) {
    const std::size_t plain = sealed.size() - kTagSize;
    const std::size_t at = out.size();
    std::uint8_t* into = grow(out, plain);
    if (!gcm.open(chunk_nonce(index, index + 1 == chunks), sealed.first(plain),
                  sealed.data() + plain, into)) {
      // On a bad tag, the unverified plaintext is wiped and `out` is shrunk back; index does not
      // advance.
      secure_wipe(into, plain);
      out.resize(at);
      return false;
    }
    ++index;
    return true;
  }

  Gcm gcm;
  std::uint64_t plaintext_size;
  std::uint64_t chunks;
  std::uint64_t index = 0;
  Bytes pending;  // sealed bytes of the current chunk, while it is incomplete
  std::optional<Fault> failure;
};

StrongDecryptor::StrongDecryptor(const Key& payload_key, std::uint64_t plaintext_size)
    : state_(new State(payload_key, plaintext_size)) {}

StrongDecryptor::StrongDecryptor(StrongDecryptor&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)) {}

StrongDecryptor& StrongDecryptor::operator=(StrongDecryptor&& other) noexcept {
  std::swap(state_, other.state_);
  return *this;
}

StrongDecryptor::~StrongDecryptor() {
  delete state_;
}

std::expected<void, Fault> StrongDecryptor::update(ByteView piece, Bytes& out) {
  State& s = *state_;
  if (s.failure) return std::unexpected(*s.failure);
  while (!piece.empty()) {
    // Bytes after the last chunk are rejected as trailing, not ignored.
    if (s.done()) {
      s.failure = Fault(kErrTrailing);
      return std::unexpected(*s.failure);
    }
    const std::size_t size = s.sealed_size();
    bool opened = true;
    // This uses the same split as the encryptor: whole chunks open straight from `piece`, and
    // partial ones gather in pending.
    if (s.pending.empty() && piece.size() >= size) {
      opened = s.open(piece.first(size), out);
      piece = piece.subspan(size);
    } else {
      const std::size_t take = std::min(size - s.pending.size(), piece.size());
      s.pending.insert(s.pending.end(), piece.begin(),
                       piece.begin() + static_cast<std::ptrdiff_t>(take));
      piece = piece.subspan(take);
      if (s.pending.size() == size) {
        opened = s.open(s.pending, out);
        s.pending.clear();
      }
    }
    // Chunks that verified earlier stay in `out`; only the failing chunk is taken back.
    if (!opened) {
      s.failure = Fault(kErrCorrupt);
      return std::unexpected(*s.failure);
    }
  }
  return {};
}

std::expected<void, Fault> StrongDecryptor::finish() {
  State& s = *state_;
  if (s.failure) return std::unexpected(*s.failure);
  // A stream that ends before its last chunk has opened means the container was cut short.
  if (!s.done()) {
    s.failure = Fault(kErrTruncated);
    return std::unexpected(*s.failure);
  }
  return {};
}

// ---------------------------------------------------------------- opening

std::expected<OpenedContainer, ReadError> open_strong_container(ByteView head,
                                                                std::string_view password,
                                                                const KdfParams& ceiling,
                                                                const std::atomic<bool>* stop) {
  // The order matters: parse the header within `ceiling`, derive keys from its KDF fields, then
  // authenticate the header with those keys; only after that is a decryptor created.
  auto layout = read_header_layout(head, ceiling);
  if (!layout) return std::unexpected(std::move(layout.error()));
  auto keys = derive_file_keys(password, layout->fields.kdf, layout->fields.salt,
                               layout->fields.seed, stop);
  // Header errors pass through unchanged; a failed derivation becomes a rejection worded for
  // reading.
  if (!keys) return std::unexpected(ReadError{Verdict::kRejected, as_reading(keys.error())});
  auto name = authenticate_header(head, *layout, *keys);
  if (!name) return std::unexpected(std::move(name.error()));
  return OpenedContainer{std::move(*name), layout->fields.plaintext_size, layout->header_size,
                         StrongDecryptor(keys->payload, layout->fields.plaintext_size)};
}

// ---------------------------------------------------------------- whole buffers

std::expected<Bytes, Fault> encrypt_strong(ByteView plaintext, std::string_view password,
                                           std::string_view name, const KdfParams& kdf,
                                           RandomSource random) {
  auto encryptor = StrongEncryptor::create(password, name, plaintext.size(), kdf, random);
  if (!encryptor) return std::unexpected(std::move(encryptor.error()));
  try {
    Bytes container;
    // container_size is exact, so the whole container is written with this one allocation.
    container.reserve(static_cast<std::size_t>(encryptor->container_size()));
    if (auto done = encryptor->update(plaintext, container); !done)
      return std::unexpected(std::move(done.error()));
    if (auto done = encryptor->finish(container); !done)
      return std::unexpected(std::move(done.error()));
    return container;
  } catch (const std::bad_alloc&) {
    return std::unexpected(Fault(Code::out_of_memory));
  }
}

std::expected<Decrypted, ReadError> decrypt_strong(ByteView container, std::string_view password,
                                                   const KdfParams& ceiling) {
  auto opened = open_strong_container(container, password, ceiling);
  if (!opened) return std::unexpected(std::move(opened.error()));
  try {
    Decrypted result{std::move(opened->name), {}};
    // Never reallocated while it holds plaintext: no stray copies left behind.
    result.plaintext.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(opened->plaintext_size, container.size())));
    // Everything after the header goes in as one piece; finish then checks that no chunk is
    // missing.
    auto read = opened->chunks.update(container.subspan(opened->header_size), result.plaintext);
    if (read) read = opened->chunks.finish();
    if (!read) {
      // Plaintext from chunks that did verify is also wiped before the rejection is returned.
      secure_wipe(result.plaintext);
      return std::unexpected(ReadError{Verdict::kRejected, std::move(read.error())});
    }
    return result;
  } catch (const std::bad_alloc&) {
    return std::unexpected(ReadError{Verdict::kRejected, Fault(Code::out_of_memory)});
  }
}

}  // namespace sealdrop::strong
