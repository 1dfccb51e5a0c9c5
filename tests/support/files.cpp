/*
 * Gives tests real files: TempDir makes a unique folder with mkdtemp and deletes it with all its
 * contents on destruction. The helpers read and write whole files in binary mode and list a
 * folder's names in sorted order.
 */
#include "support/files.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sealdrop::test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "sealdrop-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern then holds the created
  // path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void write_file(const fs::path& path, std::span<const std::uint8_t> content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  // The stream is checked after the write, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> list_dir(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the result independent of the directory's iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sealdrop::test
