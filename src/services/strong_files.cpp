/*
 * Builds strong-container encryptors for files and tells, before any output, whether a file to
 * decrypt is a strong container. Both paths run the key derivation inside a StageScope, so the
 * stage sink hears deriving just before it and derived on every way out. Both report a failure as
 * cancelled whenever stop is set by then. The checks that need no key run before the scope opens,
 * and a strong container's reader, fed the whole file, drops the header bytes itself.
 */
#include "services/strong_files.hpp"

#include <algorithm>
#include <utility>

#include "services/batch_watch.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "utils/container_format.hpp"
#include "utils/stored_name.hpp"

namespace sealdrop {
namespace {

std::unexpected<StepError> cipher_failure(Fault cause) {
  return std::unexpected(StepError{Step::cipher, std::move(cause)});
}

// A derivation given up for a stop fails as the stop's, not as a derivation's.
bool stopped(const std::atomic<bool>* stop) {
  // A null pointer means the derivation cannot be stopped.
  return stop != nullptr && stop->load();
}
std::unexpected<StepError> cancelled() {
  return std::unexpected(StepError{Step::cancelled, Fault(Code::cancelled)});
}

// Derivation is announced only when it happens, and its end whatever the outcome.
class StageScope {
 public:
  explicit StageScope(const KeyStageSink& stage) : stage_(stage) {
    if (stage_) stage_(KeyStage::deriving);
  }
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;
  // Runs on every return after construction, errors included, so each deriving is paired with a
  // derived.
  ~StageScope() {
    if (stage_) stage_(KeyStage::derived);
  }

 private:
  const KeyStageSink& stage_;
};

}  // namespace

std::expected<strong::StrongEncryptor, StepError> strong_encryptor(const InputFile& source,
                                                                   std::string_view input_path,
                                                                   std::string_view password,
                                                                   const KeyStageSink& stage,
                                                                   const std::atomic<bool>* stop) {
  const std::string name = path_leaf(input_path);
  // Checked before the scope opens, so an unstorable name fails without announcing a derivation.
  if (!strong::is_storable_name(name)) return cipher_failure(Fault(strong::kErrUnstorableName));
  StageScope scope(stage);
  auto encryptor = strong::StrongEncryptor::create(password, name, source.size(),
                                                   strong::kDefaultKdf, os_random, stop);
  // Any failure seen after stop is set counts as the stop's, whatever the encryptor reported.
  if (!encryptor) return stopped(stop) ? cancelled() : cipher_failure(std::move(encryptor.error()));
  return std::move(*encryptor);
}

std::expected<void, Fault> StrongChunkReader::update(ByteView piece, Bytes& out) {
  // skip_ counts header bytes still to drop: with a 64-byte header and two 50-byte pieces, the
  // first is dropped whole (skip_ becomes 14) and the second passes on its last 36 bytes.
  const std::size_t skipped = std::min(skip_, piece.size());
  skip_ -= skipped;
  return chunks_.update(piece.subspan(skipped), out);
}

std::expected<void, Fault> StrongChunkReader::finish(Bytes&) {
  // A file shorter than its header never reached the chunks.
  if (skip_ > 0) return std::unexpected(Fault(strong::kErrTruncated));
  return chunks_.finish();
}

std::expected<ContainerKind, StepError> open_container_kind(InputFile& source,
                                                            std::string_view password,
                                                            const KeyStageSink& stage,
                                                            const std::atomic<bool>* stop) {
  // At most the largest header, fewer for a shorter file; a short read then shrinks it to what was
  // read.
  Bytes head(
      static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), strong::kMaxHeaderSize)));
  const auto read = source.read_at(0, head);
  if (!read) return std::unexpected(StepError{Step::read, io_fault(read.error())});
  head.resize(*read);
  const ContainerStart start = identify_container(head);
  // A compatible start without the strong magic needs no key and gets an empty kind, the
  // compatible container's.
  if (start.format == ContainerFormat::compatible && !start.strong_magic) return ContainerKind{};

  // The checks that need no key come first, so that a header refused by them
  // is never announced as a derivation.
  auto opened = [&]() -> std::expected<strong::OpenedContainer, strong::ReadError> {
    auto layout = strong::read_header_layout(head, strong::kKdfCeiling);
    if (!layout) return std::unexpected(std::move(layout.error()));
    StageScope scope(stage);
    return strong::open_strong_container(head, password, strong::kKdfCeiling, stop);
  }();
  if (!opened && stopped(stop)) return cancelled();
  if (opened) {
    StrongChunkReader reader(std::move(opened->chunks), opened->header_size);
    return ContainerKind{StrongOpened{std::move(opened->name), std::move(reader)}, {}};
  }
  // Not this format gives the compatible kind; unauthenticated keeps the fault as the refusal to
  // give should the compatible reading fail too; only a rejection fails here, at the cipher step.
  switch (opened.error().verdict) {
    case strong::Verdict::kNotThisFormat: return ContainerKind{};
    case strong::Verdict::kUnauthenticated:
      return ContainerKind{std::nullopt, std::move(opened.error().fault)};
    case strong::Verdict::kRejected: break;
  }
  return cipher_failure(std::move(opened.error().fault));
}

}  // namespace sealdrop
