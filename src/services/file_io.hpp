// The file operations of the jobs: an input read in chunks, and an output that
// appears under its final name only once it is complete and on disk.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "utils/aes_core.hpp"

namespace sealdrop {

// Failures carry the errno value; io_error_text() puts it into words.
template <typename T>
using IoResult = std::expected<T, int>;

// Which file a path leads to, whatever the spelling of the path.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class InputFile {
 public:
  // Folders are refused here (EISDIR) so that they fail where opening fails.
  static IoResult<InputFile> open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();

  bool is_regular() const { return regular_; }
  std::uint64_t size() const { return size_; }

  // The next bytes into `buffer`, as many as fit; 0 at the end of the file.
  IoResult<std::size_t> read(std::span<std::uint8_t> buffer);
  // Bytes at `offset`; fewer than asked only when the file ends first.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);

 private:
  InputFile(int fd, bool regular, std::uint64_t size) : fd_(fd), regular_(regular), size_(size) {}
  IoResult<std::size_t> fill(std::span<std::uint8_t> buffer, std::optional<std::uint64_t> offset);
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t size_ = 0;
};

// A new file under a temporary name in the output folder. commit() flushes it
// to disk and renames it over the final name; until then no file of that name
// is touched, and a staged file dropped without commit() is removed.
class StagedOutput {
 public:
  static IoResult<StagedOutput> create(const std::string& folder);

  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&&) = delete;
  ~StagedOutput();

  IoResult<void> write(ByteView bytes);
  IoResult<void> commit(const std::string& final_path);
  FileIdentity identity() const { return identity_; }

 private:
  StagedOutput(int fd, std::string path, FileIdentity identity)
      : fd_(fd), path_(std::move(path)), identity_(identity) {}
  void start_writeback();

  int fd_ = -1;
  std::string path_;  // empty once committed
  FileIdentity identity_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;  // bytes handed to writeback so far
  std::uint64_t settled_ = 0;  // bytes known to be on their way to the disk
};

// Reading, cipher and writing buffers of one job, reused from file to file.
struct StreamBuffers {
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  Bytes input = Bytes(kChunkSize);
  Bytes output;
};

}  // namespace sealdrop
