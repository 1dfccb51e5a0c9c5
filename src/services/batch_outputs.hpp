// Keeps a batch from overwriting its own outputs: two inputs with the same stem
// (cat.jpg, cat.png) get cat.enc and "cat (1).enc" instead of one lost file.
// Files that were there before the batch are replaced as usual.
#pragma once

#include <string>
#include <vector>

#include "services/file_io.hpp"

namespace sealdrop {

class BatchOutputs {
 public:
  // `path` itself, or, when it leads to a file this batch wrote, the first of
  // "stem (1).ext", "stem (2).ext", ... that does not exist yet.
  std::string claim(const std::string& path) const;
  void record(FileIdentity written);

 private:
  bool wrote(const std::string& path) const;
  std::vector<FileIdentity> written_;
};

}  // namespace sealdrop
