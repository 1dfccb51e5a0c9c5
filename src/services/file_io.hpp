// The file operations of the jobs: an input read in chunks, and an output that
// no one but its owner can open until it is complete, and that appears under
// its final name only then.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/input_file.hpp"
#include "platform/staged_file.hpp"
#include "services/byte_stream.hpp"
#include "services/output_folder.hpp"
#include "utils/bytes.hpp"

namespace sealdrop {

class InputFile final : public ByteSource {
 public:
  // Opens without waiting for a writer or a device; folders are refused here
  // (EISDIR) so that they fail where opening fails. Anything else that is not
  // a regular file opens, and is_regular() tells.
  static IoResult<InputFile> open(const std::string& path);
  // Takes over `fd`, already open for reading: a folder is refused as open()
  // refuses it; anything else is taken.
  static IoResult<InputFile> adopt(platform::UniqueFd fd);

  bool is_regular() const { return file_.opened().kind == platform::FileKind::regular; }
  std::uint64_t size() const { return file_.opened().size; }
  FileIdentity identity() const { return file_.opened().identity; }
  // For a caller that reads the file as a stream of its own, not through read().
  int descriptor() const { return file_.descriptor(); }

  // The next bytes into `buffer`, as many as fit; 0 at the end of the file.
  IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override;
  // Bytes at `offset`; fewer than asked only when the file ends first.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);

  // Whether the file was written to since it was opened, going by its size,
  // its times and the bytes read() handed out.
  IoResult<bool> changed_since_open() const;

 private:
  explicit InputFile(platform::InputFile file) : file_(std::move(file)) {}

  platform::InputFile file_;
  std::uint64_t consumed_ = 0;  // bytes read() handed out
};

// A new file in an output folder, unnamed where the file system allows it
// (else under a hidden temporary name), open to its owner only. commit()
// flushes it to disk and puts it under its final name; until then no file of
// that name is touched, and a staged file dropped without commit() leaves
// nothing behind.
class StagedOutput final : public ByteSink {
 public:
  static IoResult<StagedOutput> create(OutputFolder folder);

  IoResult<void> write(ByteView bytes) override;
  // Flushes what was written to disk; commit() then has only the name to add.
  IoResult<void> settle() override;
  // `name` is relative to the folder; the file then gets `mode`.
  IoResult<void> commit(const std::string& name, FileMode mode);
  // As commit(), but only where nothing stands at `name`: fails with EEXIST
  // otherwise, touching nothing.
  IoResult<void> commit_new(const std::string& name, FileMode mode);

  const OutputFolder& folder() const { return file_.folder(); }
  // The folder, for flushing once the output is committed.
  OutputFolder take_folder() && { return std::move(file_).take_folder(); }
  FileIdentity identity() const { return file_.identity(); }

 private:
  explicit StagedOutput(platform::StagedFile file) : file_(std::move(file)) {}

  platform::StagedFile file_;
};

}  // namespace sealdrop
