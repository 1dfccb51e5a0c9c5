// Lines from a descriptor, for a reader whose lines may carry a password.
#pragma once

#include <string>
#include <vector>

namespace sealdrop {

// Reads straight from the descriptor into one buffer of its own: no stream buffer keeps a
// copy. What it has handed over is wiped from that buffer, and the buffer is wiped when the
// reader goes.
class LineReader {
 public:
  explicit LineReader(int fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its '\n', into `line`. Its earlier content is wiped first, and
  // a line that outgrows the string moves to a larger one with the old one wiped, so no
  // copy of it is left in freed memory. False at the end of input or on a read error;
  // a last line without '\n' still counts.
  bool next(std::string& line);

 private:
  bool fill();
  static void append(std::string& line, const char* data, std::size_t size);

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace sealdrop
