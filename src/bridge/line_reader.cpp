/*
 * Hands out newline-terminated lines read from a descriptor through one private 64 KiB buffer.
 * next() copies the bytes up to each '\n' into the caller's string and wipes every span it
 * consumes, so the buffer only ever holds unread bytes. fill() reloads the buffer only once those
 * bytes are gone.
 */
#include "bridge/line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/descriptor.hpp"
#include "utils/bytes.hpp"

namespace sealdrop {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

LineReader::LineReader(int fd) : fd_(fd), buffer_(kBufferSize) {}

LineReader::~LineReader() {
  secure_wipe(buffer_.data(), buffer_.size());
}

bool LineReader::fill() {
  // Everything before end_ has been handed over and wiped.
  begin_ = end_ = 0;
  while (true) {
    const auto got = platform::read_some(
        fd_, std::span(reinterpret_cast<std::uint8_t*>(buffer_.data()), buffer_.size()));
    if (got && *got > 0) {
      end_ = *got;
      return true;
    }
    // An interrupted read is retried. End of input or any other error sets at_end_, so later calls
    // never read again.
    if (!got && got.error() == EINTR) continue;
    at_end_ = true;
    return false;
  }
}

void LineReader::append(std::string& line, const char* data, std::size_t size) {
  if (line.size() + size > line.capacity()) {
    std::string larger;
    larger.reserve(std::max(line.capacity() * 2, line.size() + size));
    larger.append(line);
    secure_wipe(line);
    line.swap(larger);  // the old buffer, wiped, is freed with `larger`
  }
  line.append(data, size);
}

bool LineReader::next(std::string& line) {
  secure_wipe(line);
  bool read_any = false;
  while (true) {
    // read_any lets a last line without '\n' return true; the call after it then returns false.
    if (begin_ == end_ && (at_end_ || !fill())) return read_any;
    read_any = true;
    char* const start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    char* const newline = static_cast<char*>(std::memchr(start, '\n', available));
    const std::size_t taken = newline ? std::size_t(newline - start) : available;
    append(line, start, taken);
    const std::size_t consumed = newline ? taken + 1 : taken;
    secure_wipe(start, consumed);
    begin_ += consumed;
    if (newline) return true;
  }
}

}  // namespace sealdrop
