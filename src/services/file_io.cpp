/*
 * Wraps the platform input and staged files in the job's byte source and sink, turning each failed
 * platform result into an unexpected error code. InputFile counts the bytes that read() hands out,
 * and changed_since_open() compares that count and the file's current status against the status
 * taken at open. StagedOutput forwards writes, maps settle() to a sync, and its two commits differ
 * only in the flag they pass to the platform commit.
 */
#include "services/file_io.hpp"

#include <utility>

namespace sealdrop {

IoResult<InputFile> InputFile::open(const std::string& path) {
  auto file = platform::InputFile::open(path);
  if (!file) return std::unexpected(file.error());
  return InputFile(std::move(*file));
}

IoResult<InputFile> InputFile::adopt(platform::UniqueFd fd) {
  auto file = platform::InputFile::adopt(std::move(fd));
  if (!file) return std::unexpected(file.error());
  return InputFile(std::move(*file));
}

IoResult<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
  auto filled = file_.read(buffer);
  // Only successful read() calls add to the count. read_at() never does, so positional reads, such
  // as a check of the container's end, do not count as consumed bytes.
  if (filled) consumed_ += *filled;
  return filled;
}

IoResult<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return file_.read_at(offset, buffer);
}

IoResult<bool> InputFile::changed_since_open() const {
  const auto now = file_.status_now();
  if (!now) return std::unexpected(now.error());
  const platform::FileStatus& opened = file_.opened();
  // Reading a different total than the size seen at open counts as a change: for example 120 bytes
  // read from a file opened at 100. So does any difference in size, change time or modification
  // time now.
  return consumed_ != size() || now->size != opened.size || now->changed != opened.changed ||
         now->modified != opened.modified;
}

IoResult<StagedOutput> StagedOutput::create(OutputFolder folder) {
  auto file = platform::StagedFile::create(std::move(folder));
  if (!file) return std::unexpected(file.error());
  return StagedOutput(std::move(*file));
}

IoResult<void> StagedOutput::write(ByteView bytes) {
  return file_.write(bytes);
}

IoResult<void> StagedOutput::settle() {
  return file_.sync();
}

IoResult<void> StagedOutput::commit(const std::string& name, FileMode mode) {
  return file_.commit(name, mode, true);
}

IoResult<void> StagedOutput::commit_new(const std::string& name, FileMode mode) {
  return file_.commit(name, mode, false);
}

}  // namespace sealdrop
