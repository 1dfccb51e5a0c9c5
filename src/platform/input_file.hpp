// A file opened for reading in chunks, from its start or at an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/file_status.hpp"
#include "platform/unique_fd.hpp"

namespace sealdrop::platform {

class InputFile {
 public:
  // Opens without waiting for a writer or a device; folders are refused here
  // (EISDIR) so that they fail where opening fails.
  static Result<InputFile> open(const std::string& path);
  // Takes over `fd`, already open for reading (a file, a pipe, a terminal):
  // a folder is refused as open() refuses it.
  static Result<InputFile> adopt(UniqueFd fd);

  // For a caller that reads the descriptor as a stream of its own.
  int descriptor() const { return fd_.get(); }

  // The file as it was when it was opened.
  const FileStatus& opened() const { return opened_; }
  // The file as it is now.
  Result<FileStatus> status_now() const { return descriptor_status(fd_.get()); }

  // Reads until `buffer` is full or the file ends, from the file position.
  Result<std::size_t> read(std::span<std::uint8_t> buffer);
  // As read(), from `offset`, leaving the file position alone.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);

 private:
  InputFile(UniqueFd fd, const FileStatus& opened) : fd_(std::move(fd)), opened_(opened) {}

  UniqueFd fd_;
  FileStatus opened_;
};

}  // namespace sealdrop::platform
