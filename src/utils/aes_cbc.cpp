#include "utils/aes_cbc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <openssl/evp.h>

#include "utils/openssl_ptr.hpp"

namespace sealdrop {
namespace {

using Block = std::array<std::uint8_t, kBlockSize>;

// Broken invariants inside the process (a key of the wrong length, libcrypto
// refusing a valid AES key) are bugs, not user errors: stop at once.
[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "sealdrop: %s\n", what);
  std::abort();
}

void require_key_size(std::size_t size) {
  if (size != 16 && size != 32) fatal("AES key must be 16 or 32 bytes long");
}

EVP_CIPHER* fetch_cipher(const char* name) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (cipher == nullptr) fatal("libcrypto offers no AES-CBC");
  return cipher;
}

// Fetched once per process: an implicit fetch on every call costs a provider
// lookup. Kept for the life of the process.
const EVP_CIPHER* cbc_cipher(std::size_t key_size) {
  static const EVP_CIPHER* const aes128 = fetch_cipher("AES-128-CBC");
  static const EVP_CIPHER* const aes256 = fetch_cipher("AES-256-CBC");
  return key_size == 16 ? aes128 : aes256;
}

// The CBC chaining of both directions: libcrypto does AES and the chaining over
// whole blocks, its padding switched off; PKCS#7 is ours (below).
class CbcStream {
 public:
  enum class Direction { kDecrypt = 0, kEncrypt = 1 };

  // `iv` may be null: the key is expanded now and the IV set later (set_iv).
  CbcStream(ByteView key, const std::uint8_t* iv, Direction direction)
      : ctx_(EVP_CIPHER_CTX_new()), direction_(static_cast<int>(direction)) {
    require_key_size(key.size());
    if (!ctx_) fatal("out of memory for a cipher context");
    if (EVP_CipherInit_ex2(ctx_.get(), cbc_cipher(key.size()), key.data(), iv, direction_,
                           nullptr) != 1)
      fatal("AES key setup failed");
    EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
  }

  void set_iv(const std::uint8_t* iv) {
    if (EVP_CipherInit_ex2(ctx_.get(), nullptr, nullptr, iv, direction_, nullptr) != 1)
      fatal("AES IV setup failed");
    EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
  }

  // `in` is whole blocks; `out` has room for as many bytes.
  void run(ByteView in, std::uint8_t* out) {
    int written = 0;
    if (EVP_CipherUpdate(ctx_.get(), out, &written, in.data(), static_cast<int>(in.size())) != 1 ||
        static_cast<std::size_t>(written) != in.size())
      fatal("AES-CBC failed");
  }

  // Appends the transform of whole blocks `in` to `out`. The vector grows a
  // slice at a time so that the zero-fill of resize() hits cache lines the
  // cipher overwrites right after, instead of a separate pass over memory.
  void append(ByteView in, Bytes& out) {
    constexpr std::size_t kSlice = 32 * 1024;
    const std::size_t needed = out.size() + in.size();
    if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
    for (std::size_t done = 0; done < in.size();) {
      const std::size_t n = std::min(kSlice, in.size() - done);
      const std::size_t at = out.size();
      out.resize(at + n);
      run(in.subspan(done, n), out.data() + at);
      done += n;
    }
  }

 private:
  UniquePtr<EVP_CIPHER_CTX> ctx_;  // freeing it also cleanses the key schedule
  int direction_;
};

// PKCS#7 with 16-byte blocks: the final block of a plaintext whose last
// partial block is `partial` (0 to 15 bytes).
Block padded_final_block(ByteView partial) {
  Block block;
  const auto fill = static_cast<std::uint8_t>(kBlockSize - partial.size());
  std::copy(partial.begin(), partial.end(), block.begin());
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(partial.size()), block.end(), fill);
  return block;
}

// The length of the data before a valid PKCS#7 padding, or why there is none.
std::expected<std::size_t, Fault> unpadded_length(ByteView decrypted) {
  if (decrypted.empty()) return std::unexpected(Fault(kErrEmptyData));
  const std::uint8_t pad = decrypted.back();
  if (pad == 0 || pad > kBlockSize || pad > decrypted.size())
    return std::unexpected(Fault(kErrWrongKey));
  std::uint8_t differ = 0;
  for (std::size_t i = decrypted.size() - pad; i < decrypted.size(); ++i)
    differ |= static_cast<std::uint8_t>(decrypted[i] ^ pad);
  if (differ != 0) return std::unexpected(Fault(kErrWrongKey));
  return decrypted.size() - pad;
}

// The checks on the container length alone, in the order decryption makes them.
std::optional<Code> container_length_error(std::uint64_t size) {
  if (size < kIvSize) return kErrDataTooShort;
  if (size % kBlockSize != 0) return kErrInvalidLength;
  if (size == kIvSize) return kErrEmptyData;
  return std::nullopt;
}

std::unexpected<Fault> out_of_memory() {
  return std::unexpected(Fault(Code::out_of_memory));
}

}  // namespace

// ---------------------------------------------------------------- key

Key::Key(ByteView bytes) : size_(bytes.size()) {
  require_key_size(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data_.begin());
}

Key::Key(const Key& other) : data_(other.data_), size_(other.size_) {}

Key& Key::operator=(const Key& other) {
  data_ = other.data_;
  size_ = other.size_;
  return *this;
}

Key::~Key() {
  secure_wipe(data_.data(), data_.size());
}

Key normalize_key(std::string_view password) {
  std::array<std::uint8_t, 32> buffer{};
  const std::size_t used = std::min(password.size(), buffer.size());
  std::memcpy(buffer.data(), password.data(), used);
  Key key(ByteView(buffer.data(), password.size() < 16 ? 16 : 32));
  secure_wipe(buffer.data(), buffer.size());
  return key;
}

// ---------------------------------------------------------------- padding

Bytes pkcs7_pad(ByteView plaintext) {
  const std::size_t whole = plaintext.size() - plaintext.size() % kBlockSize;
  Bytes padded;
  padded.reserve(whole + kBlockSize);
  padded.assign(plaintext.begin(), plaintext.begin() + static_cast<std::ptrdiff_t>(whole));
  Block last = padded_final_block(plaintext.subspan(whole));
  padded.insert(padded.end(), last.begin(), last.end());
  secure_wipe(last.data(), last.size());
  return padded;
}

std::expected<Bytes, Fault> pkcs7_unpad(ByteView decrypted) {
  auto length = unpadded_length(decrypted);
  if (!length) return std::unexpected(std::move(length.error()));
  return Bytes(decrypted.begin(), decrypted.begin() + static_cast<std::ptrdiff_t>(*length));
}

// ---------------------------------------------------------------- encryption

struct Encryptor::State {
  State(ByteView key, std::span<const std::uint8_t, kIvSize> iv_bytes)
      : cbc(key, iv_bytes.data(), CbcStream::Direction::kEncrypt) {
    std::copy(iv_bytes.begin(), iv_bytes.end(), iv.begin());
  }
  ~State() { secure_wipe(pending.data(), pending.size()); }

  void write_iv(Bytes& out) {
    if (iv_written) return;
    out.insert(out.end(), iv.begin(), iv.end());
    iv_written = true;
  }

  CbcStream cbc;
  Block iv{};
  bool iv_written = false;
  bool finished = false;
  Block pending{};  // plaintext of the current partial block
  std::size_t pending_size = 0;
};

std::expected<Encryptor, Fault> Encryptor::create(ByteView key, RandomSource random) {
  require_key_size(key.size());
  Block iv{};
  if (auto drawn = random(iv); !drawn) return std::unexpected(std::move(drawn.error()));
  return Encryptor(key, iv);
}

Encryptor::Encryptor(ByteView key, std::span<const std::uint8_t, kIvSize> iv)
    : state_(std::make_unique<State>(key, iv)) {}

Encryptor::Encryptor(Encryptor&&) noexcept = default;
Encryptor& Encryptor::operator=(Encryptor&&) noexcept = default;
Encryptor::~Encryptor() = default;

void Encryptor::update(ByteView chunk, Bytes& out) {
  State& s = *state_;
  if (s.finished) fatal("Encryptor used after finish()");
  s.write_iv(out);
  if (s.pending_size > 0) {
    const std::size_t take = std::min(kBlockSize - s.pending_size, chunk.size());
    std::copy_n(chunk.begin(), take,
                s.pending.begin() + static_cast<std::ptrdiff_t>(s.pending_size));
    s.pending_size += take;
    chunk = chunk.subspan(take);
    if (s.pending_size < kBlockSize) return;
    s.cbc.append(s.pending, out);
    s.pending_size = 0;
  }
  const std::size_t whole = chunk.size() - chunk.size() % kBlockSize;
  s.cbc.append(chunk.first(whole), out);
  std::copy(chunk.begin() + static_cast<std::ptrdiff_t>(whole), chunk.end(), s.pending.begin());
  s.pending_size = chunk.size() - whole;
}

void Encryptor::finish(Bytes& out) {
  State& s = *state_;
  if (s.finished) fatal("Encryptor finished twice");
  s.write_iv(out);
  Block last = padded_final_block(ByteView(s.pending).first(s.pending_size));
  s.cbc.append(last, out);
  secure_wipe(last.data(), last.size());
  secure_wipe(s.pending.data(), s.pending.size());
  s.pending_size = 0;
  s.finished = true;
}

std::expected<Bytes, Fault> encrypt_data(ByteView plaintext, ByteView key, RandomSource random) {
  require_key_size(key.size());
  try {
    auto encryptor = Encryptor::create(key, random);
    if (!encryptor) return std::unexpected(std::move(encryptor.error()));
    Bytes container;
    container.reserve(kIvSize + plaintext.size() - plaintext.size() % kBlockSize + kBlockSize);
    encryptor->update(plaintext, container);
    encryptor->finish(container);
    return container;
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

// ---------------------------------------------------------------- decryption

struct Decryptor::State {
  explicit State(ByteView key) : cbc(key, nullptr, CbcStream::Direction::kDecrypt) {}

  CbcStream cbc;
  Block iv{};
  std::size_t iv_size = 0;
  // Ciphertext not yet decrypted: 1 to 16 bytes once the body has started, so
  // that the last block is still here when finish() learns it is the last.
  Block held{};
  std::size_t held_size = 0;
  std::uint64_t body_size = 0;
  bool finished = false;
};

Decryptor::Decryptor(ByteView key) : state_(std::make_unique<State>(key)) {}

Decryptor::Decryptor(Decryptor&&) noexcept = default;
Decryptor& Decryptor::operator=(Decryptor&&) noexcept = default;
Decryptor::~Decryptor() = default;

void Decryptor::update(ByteView chunk, Bytes& out) {
  State& s = *state_;
  if (s.finished) fatal("Decryptor used after finish()");
  if (s.iv_size < kIvSize) {
    const std::size_t take = std::min(kIvSize - s.iv_size, chunk.size());
    std::copy_n(chunk.begin(), take, s.iv.begin() + static_cast<std::ptrdiff_t>(s.iv_size));
    s.iv_size += take;
    chunk = chunk.subspan(take);
    if (s.iv_size < kIvSize) return;
    s.cbc.set_iv(s.iv.data());
  }
  s.body_size += chunk.size();
  if (s.held_size + chunk.size() <= kBlockSize) {
    std::copy(chunk.begin(), chunk.end(),
              s.held.begin() + static_cast<std::ptrdiff_t>(s.held_size));
    s.held_size += chunk.size();
    return;
  }
  // More than a block is at hand: the held bytes start a block that is not the last.
  const std::size_t take = kBlockSize - s.held_size;
  std::copy_n(chunk.begin(), take, s.held.begin() + static_cast<std::ptrdiff_t>(s.held_size));
  chunk = chunk.subspan(take);
  s.cbc.append(s.held, out);
  // Keep back 1 to 16 bytes of what remains (chunk is not empty here).
  const std::size_t ready = (chunk.size() - 1) / kBlockSize * kBlockSize;
  s.cbc.append(chunk.first(ready), out);
  chunk = chunk.subspan(ready);
  std::copy(chunk.begin(), chunk.end(), s.held.begin());
  s.held_size = chunk.size();
}

std::expected<void, Fault> Decryptor::finish(Bytes& out) {
  State& s = *state_;
  if (s.finished) fatal("Decryptor finished twice");
  s.finished = true;
  if (auto error = container_length_error(s.iv_size + s.body_size))
    return std::unexpected(Fault(*error));
  // The length is a multiple of the block size, so exactly one block is held.
  Block last{};
  s.cbc.run(s.held, last.data());
  auto length = unpadded_length(last);
  if (length)
    out.insert(out.end(), last.begin(), last.begin() + static_cast<std::ptrdiff_t>(*length));
  secure_wipe(last.data(), last.size());
  if (!length) return std::unexpected(std::move(length.error()));
  return {};
}

std::expected<Bytes, Fault> decrypt_data(ByteView container, ByteView key) {
  require_key_size(key.size());
  // Fail on the length before any work; finish() would give the same text.
  if (auto error = container_length_error(container.size())) return std::unexpected(Fault(*error));
  try {
    Decryptor decryptor(key);
    Bytes plaintext;
    plaintext.reserve(container.size() - kIvSize);  // never reallocates: no stray plaintext copies
    decryptor.update(container, plaintext);
    if (auto done = decryptor.finish(plaintext); !done) {
      secure_wipe(plaintext);
      return std::unexpected(std::move(done.error()));
    }
    return plaintext;
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

std::expected<void, Fault> check_container_tail(std::uint64_t container_size, ByteView tail,
                                                ByteView key) {
  require_key_size(key.size());
  if (tail.size() != std::min<std::uint64_t>(container_size, 2 * kBlockSize))
    fatal("check_container_tail: tail must be the last min(32, size) bytes");
  if (auto error = container_length_error(container_size)) return std::unexpected(Fault(*error));
  // The last plaintext block depends only on the last ciphertext block and the
  // one before it (or the IV): a two-block container with that "IV" ends alike.
  Decryptor decryptor(key);
  Bytes last;
  last.reserve(kBlockSize);
  decryptor.update(tail, last);
  auto done = decryptor.finish(last);
  secure_wipe(last);
  return done;
}

}  // namespace sealdrop
