// The folder flushes of a batch: one per folder however many files the batch
// renamed into it, so that many small files do not pay one each.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "services/output_folder.hpp"

namespace sealdrop {

class FolderFlushes {
 public:
  // The batch's row `row` reports an output in `folder`, once it is flushed.
  void add(OutputFolder folder, std::size_t row);

  struct Failed {
    std::size_t row;
    int error;
  };
  // Flushes each folder once; the rows whose folder could not be flushed.
  std::vector<Failed> flush();

 private:
  struct Pending {
    OutputFolder folder;
    std::vector<std::size_t> rows;
  };
  std::vector<Pending> pending_;
};

}  // namespace sealdrop
