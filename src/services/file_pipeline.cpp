#include "services/file_pipeline.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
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

// Failures the jobs detect themselves, after the step's prefix.
constexpr std::string_view kInvalidPath = "Invalid path";
constexpr std::string_view kNotRegularFile = "Not a regular file";
constexpr std::string_view kSameAsInput = "输出文件与输入文件相同";
constexpr std::string_view kChangedWhileRead = "文件在处理过程中被修改";

std::expected<InputFile, StepError> open_input(const std::string& path) {
  // The system would read the path only up to the NUL: another file.
  if (path.find('\0') != std::string::npos) return fail(Step::open, std::string(kInvalidPath));
  auto source = InputFile::open(path);
  if (!source) return fail_io(Step::open, source.error());
  // Pipes and devices have no end to wait for and no size to check.
  if (!source->is_regular()) return fail(Step::open, std::string(kNotRegularFile));
  return std::move(*source);
}

std::expected<StagedOutput, StepError> stage_output(const std::string& folder_path) {
  auto folder = OutputFolder::open(folder_path);
  if (!folder) return fail_io(Step::write, folder.error());
  auto staged = StagedOutput::create(std::move(*folder));
  if (!staged) return fail_io(Step::write, staged.error());
  return std::move(*staged);
}

// Called once the input has been read to its end.
std::expected<void, StepError> check_unchanged(const InputFile& source) {
  const auto changed = source.changed_since_open();
  if (!changed) return fail_io(Step::read, changed.error());
  if (*changed) return fail(Step::read, std::string(kChangedWhileRead));
  return {};
}

// The mode the output at `name` gets, or why it may not be written there.
// `input` is the file being read, when the output must not replace it.
std::expected<mode_t, StepError> check_final_name(const OutputFolder& folder,
                                                  const std::string& name,
                                                  const FileIdentity* input) {
  if (name.empty()) return fail_io(Step::write, EISDIR);  // "folder/": as a plain create
  const auto earlier = folder.earlier_file(name);
  if (!earlier) return fail_io(Step::write, earlier.error());
  if (!*earlier) return plain_create_mode();
  if (input != nullptr && (*earlier)->identity == *input) {
    return fail(Step::write, std::string(kSameAsInput));
  }
  if ((*earlier)->write_error != 0) return fail_io(Step::write, (*earlier)->write_error);
  return (*earlier)->mode;
}

std::expected<CommittedOutput, StepError> commit_output(StagedOutput& staged,
                                                        const std::string& path,
                                                        const FileIdentity* input) {
  const std::string name = path_leaf(path);
  const auto mode = check_final_name(staged.folder(), name, input);
  if (!mode) return std::unexpected(mode.error());
  if (auto committed = staged.commit(name, *mode); !committed) {
    return fail_io(Step::write, committed.error());
  }
  const FileIdentity identity = staged.identity();
  return CommittedOutput{identity, std::move(staged).take_folder()};
}

// A container's length and last block tell a wrong password without reading the rest.
std::expected<void, StepError> check_tail(InputFile& input, ByteView key) {
  std::array<std::uint8_t, 2 * kBlockSize> tail{};
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), tail.size()));
  const auto read = input.read_at(input.size() - length, std::span(tail).first(length));
  if (!read) return fail_io(Step::read, read.error());
  // A file that shrank meanwhile fails as changed once it is read.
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

std::expected<CommittedOutput, StepError> encrypt_file_stream(const std::string& input,
                                                              const std::string& output,
                                                              ByteView key, StreamBuffers& buffers,
                                                              const BatchWatch& watch) {
  auto source = open_input(input);
  if (!source) return std::unexpected(std::move(source.error()));
  auto encryptor = Encryptor::create(key);
  if (!encryptor) return fail(Step::cipher, std::move(encryptor.error()));
  auto staged = stage_output(parent_folder(output));
  if (!staged) return std::unexpected(std::move(staged.error()));
  // Known before a byte is read: a refused name fails at once, not after a long file.
  if (auto checked = check_final_name(staged->folder(), path_leaf(output), nullptr); !checked) {
    return std::unexpected(std::move(checked.error()));
  }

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
  if (auto unchanged = check_unchanged(*source); !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }
  // The input may be the output itself: it has been read to its end by now,
  // and its container holds all of it.
  return commit_output(*staged, output, nullptr);
}

std::expected<RestoredFile, StepError> decrypt_file_stream(const std::string& input,
                                                           const std::string& folder,
                                                           const NameForType& name_for_type,
                                                           ByteView key, StreamBuffers& buffers,
                                                           const BatchWatch& watch) {
  auto source = open_input(input);
  if (!source) return std::unexpected(std::move(source.error()));
  if (auto checked = check_tail(*source, key); !checked) return std::unexpected(checked.error());
  auto staged = stage_output(folder);
  if (!staged) return std::unexpected(std::move(staged.error()));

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
  if (auto unchanged = check_unchanged(*source); !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }
  const std::string_view type = detect_file_type(sniffed);
  std::string path = name_for_type(type);
  const FileIdentity input_identity = source->identity();
  auto committed = commit_output(*staged, path, &input_identity);
  if (!committed) return std::unexpected(std::move(committed.error()));
  return RestoredFile{std::move(path), type, std::move(*committed)};
}

}  // namespace sealdrop
