// Real files for tests: a private temporary folder, whole-file reads and
// writes, and a folder's listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sealdrop::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  // The path of `name` in the folder, as the text a command or a batch is given.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::vector<std::uint8_t> bytes_of(std::string_view text);

// Throws when the file cannot be written or read.
void write_file(const fs::path& path, std::span<const std::uint8_t> content);
std::vector<std::uint8_t> read_file(const fs::path& path);

// Names in a folder, sorted; shows stray temporary files too.
std::vector<std::string> list_dir(const fs::path& folder);

}  // namespace sealdrop::test
