#include "services/batch_outputs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "services/paths.hpp"

namespace sealdrop {

bool BatchOutputs::wrote(const std::string& path) const {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return std::ranges::find(written_, FileIdentity{info.st_dev, info.st_ino}) != written_.end();
}

std::string BatchOutputs::claim(const std::string& path) const {
  if (!wrote(path)) return path;
  for (std::size_t n = 1;; ++n) {
    std::string candidate = numbered_path(path, n);
    struct stat info {};
    // Free when nothing is there; a folder that cannot be searched fails
    // later, when the file is written.
    if (::lstat(candidate.c_str(), &info) != 0) return candidate;
  }
}

void BatchOutputs::record(FileIdentity written) {
  written_.push_back(written);
}

}  // namespace sealdrop
