#include "services/file_pipeline.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "utils/file_type.hpp"

namespace sealdrop {
namespace {

// The sniffing looks at no more than this many leading bytes.
constexpr std::size_t kSniffLength = 256;

std::unexpected<StepError> fail(Step step, std::string cause) {
  return std::unexpected(StepError{step, std::move(cause)});
}

std::unexpected<StepError> fail_io(Step step, int error_code) {
  return fail(step, io_error_text(error_code));
}

std::unexpected<StepError> cancelled() {
  return fail(Step::cancelled, std::string(kCancelledMessage));
}

std::string_view prefix_of(Step step, Direction direction) {
  switch (step) {
    case Step::open:
      return "打开文件失败: ";
    case Step::read:
      return "读取文件失败: ";
    case Step::cipher:
      return direction == Direction::encrypt ? "加密失败: " : "解密失败: ";
    case Step::write:
      return "写入文件失败: ";
    case Step::cancelled:
      return {};
  }
  return {};
}

// A container's length and last block tell a wrong password without reading
// the rest; only regular files know their size up front.
std::expected<void, StepError> check_tail(InputFile& input, ByteView key) {
  if (!input.is_regular()) return {};
  std::array<std::uint8_t, 2 * kBlockSize> tail{};
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), tail.size()));
  const auto read = input.read_at(input.size() - length, std::span(tail).first(length));
  if (!read) return fail_io(Step::read, read.error());
  // A file that shrank meanwhile is judged by the full check at the end.
  if (*read != length) return {};
  if (auto checked = check_container_tail(input.size(), std::span(tail).first(length), key);
      !checked) {
    return fail(Step::cipher, std::move(checked.error()));
  }
  return {};
}

void keep_sniff_prefix(Bytes& prefix, ByteView plaintext) {
  const std::size_t wanted = std::min(kSniffLength - prefix.size(), plaintext.size());
  prefix.insert(prefix.end(), plaintext.begin(),
                plaintext.begin() + static_cast<std::ptrdiff_t>(wanted));
}

}  // namespace

std::string batch_message(const StepError& error, Direction direction) {
  const std::string_view prefix = prefix_of(error.step, direction);
  if (error.cause.starts_with(prefix)) return error.cause;
  std::string message(prefix);
  message += error.cause;
  return message;
}

std::expected<FileIdentity, StepError> encrypt_file_stream(const std::string& input,
                                                           const std::string& output, ByteView key,
                                                           StreamBuffers& buffers,
                                                           const BatchWatch& watch) {
  auto source = InputFile::open(input);
  if (!source) return fail_io(Step::open, source.error());
  auto encryptor = Encryptor::create(key);
  if (!encryptor) return fail(Step::cipher, std::move(encryptor.error()));
  auto staged = StagedOutput::create(parent_folder(output));
  if (!staged) return fail_io(Step::write, staged.error());

  for (;;) {
    const auto read = source->read(buffers.input);
    if (!read) return fail_io(Step::read, read.error());
    if (!watch.chunk_read(*read)) return cancelled();
    buffers.output.clear();
    if (*read == 0) {
      encryptor->finish(buffers.output);
    } else {
      encryptor->update(ByteView(buffers.input).first(*read), buffers.output);
    }
    if (auto written = staged->write(buffers.output); !written) {
      return fail_io(Step::write, written.error());
    }
    if (*read == 0) break;
  }
  // The input may be the output itself: it has been read to its end by now.
  if (auto committed = staged->commit(output); !committed) {
    return fail_io(Step::write, committed.error());
  }
  return staged->identity();
}

std::expected<RestoredFile, StepError> decrypt_file_stream(const std::string& input,
                                                           const std::string& folder,
                                                           const NameForType& name_for_type,
                                                           ByteView key, StreamBuffers& buffers,
                                                           const BatchWatch& watch) {
  auto source = InputFile::open(input);
  if (!source) return fail_io(Step::open, source.error());
  if (auto checked = check_tail(*source, key); !checked) return std::unexpected(checked.error());
  auto staged = StagedOutput::create(folder);
  if (!staged) return fail_io(Step::write, staged.error());

  Decryptor decryptor(key);
  Bytes sniffed;
  sniffed.reserve(kSniffLength);
  for (;;) {
    const auto read = source->read(buffers.input);
    if (!read) return fail_io(Step::read, read.error());
    if (!watch.chunk_read(*read)) return cancelled();
    buffers.output.clear();
    if (*read == 0) {
      if (auto finished = decryptor.finish(buffers.output); !finished) {
        return fail(Step::cipher, std::move(finished.error()));
      }
    } else {
      decryptor.update(ByteView(buffers.input).first(*read), buffers.output);
    }
    keep_sniff_prefix(sniffed, buffers.output);
    if (auto written = staged->write(buffers.output); !written) {
      return fail_io(Step::write, written.error());
    }
    if (*read == 0) break;
  }
  RestoredFile restored{{}, detect_file_type(sniffed), staged->identity()};
  restored.path = name_for_type(restored.type);
  if (auto committed = staged->commit(restored.path); !committed) {
    return fail_io(Step::write, committed.error());
  }
  return restored;
}

}  // namespace sealdrop
