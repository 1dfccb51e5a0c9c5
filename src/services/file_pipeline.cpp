#include "services/file_pipeline.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "services/input_checks.hpp"
#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "services/stream_pump.hpp"
#include "services/transform.hpp"
#include "utils/file_type.hpp"
#include "utils/stored_name.hpp"

namespace sealdrop {
namespace {

// The sniffing looks at no more than this many leading bytes.
constexpr std::size_t kSniffLength = kFileTypeWindow;

std::unexpected<StepError> fail(Step step, Fault cause) {
  return std::unexpected(StepError{step, std::move(cause)});
}

std::unexpected<StepError> fail_io(Step step, int error_code) {
  return fail(step, io_fault(error_code));
}

std::expected<InputFile, StepError> open_input(const std::string& path) {
  // The system would read the path only up to the NUL: another file.
  if (path.find('\0') != std::string::npos) return fail(Step::open, Code::invalid_path);
  auto source = InputFile::open(path);
  if (!source) return fail_io(Step::open, source.error());
  // Pipes and devices have no end to wait for and no size to check.
  if (!source->is_regular()) return fail(Step::open, Code::not_regular_file);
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
  if (*changed) return fail(Step::read, Code::changed_while_read);
  return {};
}

// The mode the output at `name` gets, or why it may not be written there.
// `input` is the file being read, when the output must not replace it.
std::expected<FileMode, StepError> check_final_name(const OutputFolder& folder,
                                                    const std::string& name,
                                                    const FileIdentity* input) {
  if (name.empty()) return fail_io(Step::write, EISDIR);  // "folder/": as a plain create
  const auto earlier = folder.earlier_file(name);
  if (!earlier) return fail_io(Step::write, earlier.error());
  if (!*earlier) return plain_create_mode();
  if (input != nullptr && (*earlier)->identity == *input) {
    return fail(Step::write, Code::same_as_input);
  }
  if ((*earlier)->write_error != 0) return fail_io(Step::write, (*earlier)->write_error);
  return (*earlier)->mode;
}

// A stored name comes from the container's writer, who may have had a longer
// limit than this folder: it is fitted before the data is decrypted, so that
// a long file is never decrypted only to be refused at its commit.
std::string fitted_name(const OutputFolder& folder, std::string name) {
  const auto limit = folder.longest_name();
  if (!limit || name.size() <= *limit) return name;
  return strong::shortened_name(name, *limit);
}

// The strong writer is told the size up front and refuses a file that grew or
// shrank while it was read: the same fault the compatible path finds once the
// file is read, told with the same message.
StepError as_change_while_read(StepError error) {
  if (error.step == Step::cipher && error.cause == strong::kErrSizeChanged)
    return StepError{Step::read, Code::changed_while_read};
  return error;
}

// A container's length and last block tell a wrong password without reading the rest.
std::expected<void, StepError> check_tail(InputFile& input, ByteView key) {
  auto checked = check_container_end(input, key);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // A file that shrank meanwhile fails as changed once it is read.
  return {};
}

// Keeps the leading bytes of the stream it taps, for the type sniffing. It holds no
// more than a small file's own bytes.
class SniffTap {
 public:
  void operator()(ByteView bytes) {
    const std::size_t wanted = std::min(kSniffLength - head_.size(), bytes.size());
    head_.insert(head_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(wanted));
  }
  std::string_view type() const { return detect_file_type(head_); }

 private:
  Bytes head_;
};

// The transform of one file, made once the file is open; for a strong
// container to decrypt, also the name it kept.
struct FileTransform {
  Transform transform;
  std::string stored_name;
};

std::expected<FileTransform, StepError> encrypting_transform(const InputFile& source,
                                                             const std::string& input,
                                                             const FileCipher& cipher,
                                                             const BatchWatch& watch) {
  if (cipher.format == ContainerFormat::strong) {
    auto encryptor = strong_encryptor(source, input, cipher.password, cipher.key_stage, watch.stop);
    if (!encryptor) return std::unexpected(std::move(encryptor.error()));
    return FileTransform{Transform(std::move(*encryptor)), {}};
  }
  auto transform = container_transform(Direction::encrypt, cipher.key);
  if (!transform) return fail(Step::cipher, std::move(transform.error()));
  return FileTransform{std::move(*transform), {}};
}

// Either container. One that starts as a strong container does but whose header
// does not authenticate is read as a compatible one, which it may be by
// chance; if it is not one either, the strong container's refusal is given.
std::expected<FileTransform, StepError> decrypting_transform(InputFile& source,
                                                             const FileCipher& cipher,
                                                             const BatchWatch& watch) {
  auto kind = open_container_kind(source, cipher.password, cipher.key_stage, watch.stop);
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (kind->strong) {
    return FileTransform{Transform(std::move(kind->strong->reader)), std::move(kind->strong->name)};
  }
  if (auto checked = check_tail(source, cipher.key); !checked) {
    if (!kind->strong_refusal) return std::unexpected(std::move(checked.error()));
    return fail(Step::cipher, std::move(*kind->strong_refusal));
  }
  auto transform = container_transform(Direction::decrypt, cipher.key);
  if (!transform) return fail(Step::cipher, std::move(transform.error()));
  return FileTransform{std::move(*transform), {}};
}

}  // namespace

std::expected<PumpedFile, StepError> pump_file(Direction direction, const std::string& input,
                                               const std::string& folder,
                                               const std::string* known_name,
                                               const FileCipher& cipher, StreamBuffers& buffers,
                                               const BatchWatch& watch) {
  auto source = open_input(input);
  if (!source) return std::unexpected(std::move(source.error()));
  // A wrong password is told before any output exists.
  std::optional<FileTransform> made;
  if (direction == Direction::decrypt) {
    auto decrypting = decrypting_transform(*source, cipher, watch);
    if (!decrypting) return std::unexpected(std::move(decrypting.error()));
    made.emplace(std::move(*decrypting));
  }
  auto staged = stage_output(folder);
  if (!staged) return std::unexpected(std::move(staged.error()));
  if (made && !made->stored_name.empty()) {
    made->stored_name = fitted_name(staged->folder(), std::move(made->stored_name));
  }
  if (known_name != nullptr) {
    if (auto checked = check_final_name(staged->folder(), *known_name, nullptr); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  // A refused name is told before a strong container's key derivation.
  if (direction == Direction::encrypt) {
    auto encrypting = encrypting_transform(*source, input, cipher, watch);
    if (!encrypting) return std::unexpected(std::move(encrypting.error()));
    made.emplace(std::move(*encrypting));
  }

  SniffTap sniffed;
  OutputTap tap;
  if (direction == Direction::decrypt) tap = std::ref(sniffed);
  if (auto pumped = pump(*source, made->transform, *staged, buffers, watch, tap); !pumped) {
    return std::unexpected(as_change_while_read(std::move(pumped.error())));
  }
  if (auto unchanged = check_unchanged(*source); !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }
  const std::string_view type = direction == Direction::decrypt ? sniffed.type() : "";
  return PumpedFile{std::move(*staged), source->identity(), type, std::move(made->stored_name)};
}

std::expected<CommittedOutput, StepError> commit_file(PumpedFile& pumped, Direction direction,
                                                      const std::string& path,
                                                      AtTheName at_the_name) {
  StagedOutput& staged = pumped.output;
  const std::string name = path_leaf(path);
  if (at_the_name == AtTheName::refuse) {
    if (name.empty()) return fail_io(Step::write, EISDIR);
    if (auto committed = staged.commit_new(name, plain_create_mode()); !committed) {
      return fail_io(Step::write, committed.error());
    }
  } else {
    const FileIdentity* protected_input = direction == Direction::decrypt ? &pumped.input : nullptr;
    const auto mode = check_final_name(staged.folder(), name, protected_input);
    if (!mode) return std::unexpected(mode.error());
    if (auto committed = staged.commit(name, *mode); !committed) {
      return fail_io(Step::write, committed.error());
    }
  }
  const FileIdentity identity = staged.identity();
  return CommittedOutput{identity, std::move(staged).take_folder()};
}

}  // namespace sealdrop
