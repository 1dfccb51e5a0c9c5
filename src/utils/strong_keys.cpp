#include "utils/strong_keys.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <argon2.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "utils/openssl_ptr.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::strong {
namespace {

using Secret = std::array<std::uint8_t, 32>;

// Wipes a stack buffer on every way out of the scope.
struct WipeOnExit {
  Secret& secret;
  ~WipeOnExit() { secure_wipe(secret.data(), secret.size()); }
};

EVP_KDF* fetch_hkdf() {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (kdf == nullptr) {
    std::fprintf(stderr, "sealdrop: libcrypto offers no HKDF\n");
    std::abort();
  }
  return kdf;
}

// HKDF-SHA-256 (RFC 5869), extract and expand, 32 bytes out.
std::expected<Key, Fault> hkdf(ByteView master, ByteView salt, std::string_view label) {
  static const UniquePtr<EVP_KDF> kdf(fetch_hkdf());
  UniquePtr<EVP_KDF_CTX> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) return std::unexpected(Fault(Code::out_of_memory));
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                        const_cast<std::uint8_t*>(master.data()), master.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()),
                                        salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(label.data()),
                                        label.size()),
      OSSL_PARAM_construct_end(),
  };
  Secret out{};
  WipeOnExit wipe{out};
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
    return std::unexpected(with_text(Code::internal, "HKDF failed"));
  return Key(out);
}

// One thread per lane, as RFC 9106 intends; the result does not depend on it.
int argon2id(std::string_view password, const KdfParams& params, ByteView salt, Secret& master) {
  return argon2id_hash_raw(params.passes, params.memory_kib, params.lanes, password.data(),
                           password.size(), salt.data(), salt.size(), master.data(), master.size());
}

// argon2id_until_stopped's answer when the stop came first; no Argon2 code is below zero.
constexpr int kStopped = 1;
static_assert(ARGON2_OK == 0);

std::atomic<std::size_t> threads_running{0};

// One derivation on its own thread: what the thread reads and writes, shared with the
// caller until one of them lets go. Its copies of the inputs and its result are wiped
// with it, on whichever side lets go last.
struct Derivation {
  Derivation(std::string_view password_text, const KdfParams& kdf, ByteView salt_bytes)
      : password(password_text.size()),
        password_size(password_text.size()),
        params(kdf),
        salt(salt_bytes.begin(), salt_bytes.end()) {
    std::copy(password_text.begin(), password_text.end(), password.data());
  }
  ~Derivation() {
    secure_wipe(master.data(), master.size());
    secure_wipe(salt);
  }

  LockedBytes password;
  std::size_t password_size;
  KdfParams params;
  Bytes salt;
  Secret master{};
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> rc;  // set once Argon2id has returned
};

// As argon2id(), but Argon2 wipes the thread's copy of the password as soon as it has
// hashed it, at the start: a derivation left running holds no password.
int argon2id_wiping_password(Derivation& job, Secret& master) {
  argon2_context context{};
  context.out = master.data();
  context.outlen = static_cast<std::uint32_t>(master.size());
  context.pwd = reinterpret_cast<std::uint8_t*>(job.password.data());
  context.pwdlen = static_cast<std::uint32_t>(job.password_size);
  context.salt = job.salt.data();
  context.saltlen = static_cast<std::uint32_t>(job.salt.size());
  context.t_cost = job.params.passes;
  context.m_cost = job.params.memory_kib;
  context.lanes = job.params.lanes;
  context.threads = job.params.lanes;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_FLAG_CLEAR_PASSWORD;
  return argon2_ctx(&context, Argon2_id);
}

void derive_on_own_thread(std::shared_ptr<Derivation> job) {
  Secret master{};
  const int rc = argon2id_wiping_password(*job, master);
  {
    std::lock_guard lock(job->mutex);
    job->master = master;
    job->rc = rc;
  }
  secure_wipe(master.data(), master.size());
  job->ended.notify_all();
  job.reset();  // the last one out wipes the copies
  scrub_password_traces();
  threads_running.fetch_sub(1);
}

// Argon2id on a thread of its own, waited for until it ends or `stop` is set.
int argon2id_until_stopped(std::string_view password, const KdfParams& params, ByteView salt,
                           Secret& master, const std::atomic<bool>& stop) {
  auto job = std::make_shared<Derivation>(password, params, salt);
  threads_running.fetch_add(1);
  // A new thread starts with its creator's registers, which may hold the password: that
  // thread may outlive the call, so it starts with clear ones.
  scrub_password_traces();
  try {
    std::thread(derive_on_own_thread, job).detach();
  } catch (const std::system_error&) {  // no thread to be had: derived here, not stoppable
    threads_running.fetch_sub(1);
    return argon2id(password, params, salt, master);
  }
  std::unique_lock lock(job->mutex);
  while (!job->rc) {
    if (stop.load()) return kStopped;
    job->ended.wait_for(lock, std::chrono::milliseconds(100));
  }
  master = job->master;
  return *job->rc;
}

}  // namespace

bool kdf_within_limits(const KdfParams& params) {
  return params.passes >= ARGON2_MIN_TIME && params.lanes >= ARGON2_MIN_LANES &&
         params.lanes <= ARGON2_MAX_LANES &&
         params.memory_kib >= std::uint64_t{ARGON2_SYNC_POINTS} * 2 * params.lanes;
}

bool kdf_above(const KdfParams& params, const KdfParams& ceiling) {
  return params.memory_kib > ceiling.memory_kib || params.passes > ceiling.passes ||
         params.lanes > ceiling.lanes;
}

std::size_t derivation_threads_running() {
  return threads_running.load();
}

std::expected<FileKeys, Fault> derive_file_keys(std::string_view password, const KdfParams& params,
                                                ByteView salt, ByteView seed,
                                                const std::atomic<bool>* stop) {
  Secret master{};
  WipeOnExit wipe{master};
  const int rc = stop != nullptr ? argon2id_until_stopped(password, params, salt, master, *stop)
                                 : argon2id(password, params, salt, master);
  if (rc == kStopped) return std::unexpected(Fault(Code::stopped));
  if (rc != ARGON2_OK)
    return std::unexpected(with_text(Code::kdf_failed, argon2_error_message(rc)));
  auto mac = hkdf(master, seed, kLabelHeaderMac);
  auto name = hkdf(master, seed, kLabelName);
  auto payload = hkdf(master, seed, kLabelPayload);
  if (!mac) return std::unexpected(std::move(mac.error()));
  if (!name) return std::unexpected(std::move(name.error()));
  if (!payload) return std::unexpected(std::move(payload.error()));
  return FileKeys{*mac, *name, *payload};
}

}  // namespace sealdrop::strong
