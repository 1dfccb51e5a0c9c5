// The file operations of the jobs: an input read in chunks, and an output that
// no one but its owner can open until it is complete, and that appears under
// its final name only then.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "services/byte_stream.hpp"
#include "services/output_folder.hpp"
#include "utils/aes_core.hpp"

namespace sealdrop {

class InputFile final : public ByteSource {
 public:
  // Opens without waiting for a writer or a device; folders are refused here
  // (EISDIR) so that they fail where opening fails. Anything else that is not
  // a regular file opens, and is_regular() tells.
  static IoResult<InputFile> open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();

  bool is_regular() const { return S_ISREG(opened_.st_mode); }
  std::uint64_t size() const { return static_cast<std::uint64_t>(opened_.st_size); }
  FileIdentity identity() const { return {opened_.st_dev, opened_.st_ino}; }

  // The next bytes into `buffer`, as many as fit; 0 at the end of the file.
  IoResult<std::size_t> read(std::span<std::uint8_t> buffer) override;
  // Bytes at `offset`; fewer than asked only when the file ends first.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);

  // Whether the file was written to since it was opened, going by its size,
  // its times and the bytes read() handed out.
  IoResult<bool> changed_since_open() const;

 private:
  InputFile(int fd, const struct stat& opened) : fd_(fd), opened_(opened) {}
  IoResult<std::size_t> fill(std::span<std::uint8_t> buffer, std::optional<std::uint64_t> offset);

  int fd_ = -1;
  struct stat opened_ {};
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

  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&&) = delete;
  ~StagedOutput();

  IoResult<void> write(ByteView bytes) override;
  // Flushes what was written to disk; commit() then has only the name to add.
  IoResult<void> settle() override;
  // `name` is relative to the folder; the file then gets `mode`.
  IoResult<void> commit(const std::string& name, mode_t mode);
  // As commit(), but only where nothing stands at `name`: fails with EEXIST
  // otherwise, touching nothing.
  IoResult<void> commit_new(const std::string& name, mode_t mode);

  const OutputFolder& folder() const { return folder_; }
  // The folder, for flushing once the output is committed.
  OutputFolder take_folder() && { return std::move(folder_); }
  FileIdentity identity() const { return identity_; }

 private:
  StagedOutput(OutputFolder folder, int fd, std::string temporary_name, FileIdentity identity)
      : folder_(std::move(folder)),
        fd_(fd),
        temporary_name_(std::move(temporary_name)),
        identity_(identity) {}
  void start_writeback();
  IoResult<void> commit_as(const std::string& name, mode_t mode, bool may_replace);
  IoResult<void> put_in_place(const std::string& name, bool may_replace);
  IoResult<void> link_unnamed(const std::string& name, bool may_replace);
  IoResult<void> rename_new(const std::string& name);

  OutputFolder folder_;
  int fd_ = -1;
  std::string temporary_name_;  // empty for an unnamed file, and once committed
  FileIdentity identity_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;  // bytes handed to writeback so far
  std::uint64_t settled_ = 0;  // bytes known to be on their way to the disk
  bool synced_ = false;        // flushed since the last write
};

}  // namespace sealdrop
