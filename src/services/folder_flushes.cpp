/*
 * Groups a batch's committed outputs by folder identity, so each distinct folder is flushed once,
 * and reports a flush error against every row that wrote into that folder.
 */
#include "services/folder_flushes.hpp"

#include <algorithm>

namespace sealdrop {

void FolderFlushes::add(OutputFolder folder, std::size_t row) {
  const auto same = std::ranges::find_if(pending_, [&](const Pending& pending) {
    // Matching is by identity, not by path, so one folder reached through two paths shares a
    // single flush; the later handle is dropped.
    return pending.folder.identity() == folder.identity();
  });
  if (same != pending_.end()) {
    same->rows.push_back(row);
    return;
  }
  pending_.push_back({std::move(folder), {row}});
}

std::vector<FolderFlushes::Failed> FolderFlushes::flush() {
  std::vector<Failed> failed;
  for (const Pending& pending : pending_) {
    if (auto flushed = pending.folder.flush(); !flushed) {
      for (const std::size_t row : pending.rows) failed.push_back({row, flushed.error()});
    }
  }
  // Cleared whether or not flushes failed, so a second flush() flushes nothing.
  pending_.clear();
  return failed;
}

}  // namespace sealdrop
