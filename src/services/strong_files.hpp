// The strong container on files: the per-file key derivation, the two ciphers
// the pump drives, and telling a strong container from a compatible one before
// anything is written.
#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/file_io.hpp"
#include "services/key_stage.hpp"
#include "services/step_error.hpp"
#include "utils/strong_container.hpp"

namespace sealdrop {

// The encryptor for `source`, opened from `input_path`, whose last component is
// the name stored. Fails at the cipher step when that name cannot be stored, and
// as cancelled as soon as `stop` is set during the key derivation.
std::expected<strong::StrongEncryptor, StepError> strong_encryptor(
    const InputFile& source, std::string_view input_path, std::string_view password,
    const KeyStageSink& stage, const std::atomic<bool>* stop = nullptr);

// A strong container's chunks, fed the whole file from its first byte: the
// header in front, authenticated already, is skipped.
class StrongChunkReader {
 public:
  StrongChunkReader(strong::StrongDecryptor chunks, std::size_t header_size)
      : chunks_(std::move(chunks)), skip_(header_size) {}

  std::expected<void, Fault> update(ByteView piece, Bytes& out);
  // Succeeds only once the last chunk has authenticated; adds nothing.
  std::expected<void, Fault> finish(Bytes& out);

 private:
  strong::StrongDecryptor chunks_;
  std::size_t skip_;
};

struct StrongOpened {
  std::string name;  // the stored original name: one component, checked, no control character
  StrongChunkReader reader;
};

// What a file to decrypt turned out to be.
struct ContainerKind {
  // A strong container whose header authenticated under the password.
  std::optional<StrongOpened> strong;
  // Otherwise, when the file starts with the magic but not the version: the
  // refusal to give should it not read as a compatible container either (it
  // may be one whose random start matches by chance). Empty for a compatible
  // container.
  std::optional<Fault> strong_refusal;
};

// Reads the file's head (without moving its read position) and, when it
// starts as a strong container does, derives the key and authenticates the
// header. A file that starts with the magic and the version is a strong
// container only: whatever refuses it fails here. Once `stop` is set, a
// derivation under way is no longer waited for: cancelled.
std::expected<ContainerKind, StepError> open_container_kind(
    InputFile& source, std::string_view password, const KeyStageSink& stage,
    const std::atomic<bool>* stop = nullptr);

}  // namespace sealdrop
