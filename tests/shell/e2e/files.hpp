// Real files for the scenarios: the shared temporary folder and whole-file reads and
// writes, with paths as std::filesystem paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "support/files.hpp"

namespace sealdrop::e2e {

using Bytes = std::vector<std::uint8_t>;
using test::read_file;

// Takes a brace list of bytes too.
inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  test::write_file(path, bytes);
}

class TempDir : public test::TempDir {
 public:
  std::filesystem::path operator/(std::string_view name) const { return path() / name; }
};

}  // namespace sealdrop::e2e
