/*
 * Opens a file, or adopts a descriptor, for input, refusing folders. Reads go through fill(),
 * which keeps calling read or pread until the buffer is full or the file ends, so a short count
 * means end of file. read() moves the file position, while read_at() reads from a given offset and
 * leaves the position alone.
 */
#include "platform/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/errors.hpp"

namespace sealdrop::platform {
namespace {

// Reads until `buffer` is full or the file ends, at the file position or at `offset`.
Result<std::size_t> fill(int fd, std::span<std::uint8_t> buffer,
                         std::optional<std::uint64_t> offset) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    std::uint8_t* to = buffer.data() + filled;
    const std::size_t wanted = buffer.size() - filled;
    // Each pread starts past the bytes already filled, so after 100 bytes at offset 4096 the next
    // call reads from 4196.
    const ssize_t n = offset ? ::pread(fd, to, wanted, static_cast<off_t>(*offset + filled))
                             : ::read(fd, to, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

}  // namespace

Result<InputFile> InputFile::open(const std::string& path) {
  // O_NONBLOCK: a pipe without a writer or a device must not hold the worker.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  return adopt(std::move(fd));
}

Result<InputFile> InputFile::adopt(UniqueFd fd) {
  const auto status = descriptor_status(fd.get());
  if (!status) return std::unexpected(status.error());
  if (status->kind == FileKind::folder) return std::unexpected(EISDIR);
  // Sequential read-ahead advice goes only to regular files, and its result is ignored.
  if (status->kind == FileKind::regular) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return InputFile(std::move(fd), *status);
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
  return fill(fd_.get(), buffer, std::nullopt);
}

Result<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return fill(fd_.get(), buffer, offset);
}

}  // namespace sealdrop::platform
