/*
 * Builds the payload for one launch's files and holds payloads until the page takes the queue.
 * After that, arrive hands each payload straight back so it can be sent as an event.
 */
#include "shell/opened_files.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "shell/drop.hpp"

namespace sealdrop::shell {

Json opened_files_payload(std::span<const std::string> paths) {
  const DroppedPaths sorted = sort_dropped_paths(paths);
  std::size_t missing = 0;
  for (const std::string& path : paths) {
    std::error_code error;
    // A name that cannot be looked up (under a file, say) is as good as gone.
    if (!std::filesystem::exists(path, error) || error) ++missing;
  }
  Json payload = drop_payload(sorted);
  payload["missing"] = missing;
  return payload;
}

std::optional<Json> OpenedFilesQueue::arrive(Json payload, bool page_listens) {
  // A set waits before take() has been called, or while the page has no listener; the next take()
  // returns it.
  if (page_takes_ && page_listens) return payload;
  queued_.push_back(std::move(payload));
  return std::nullopt;
}

Json OpenedFilesQueue::take() {
  // This is set before draining, so any set arriving afterwards is returned for sending rather
  // than queued.
  page_takes_ = true;
  Json taken = Json::array();
  for (Json& payload : queued_) taken.push_back(std::move(payload));
  queued_.clear();
  return taken;
}

}  // namespace sealdrop::shell
