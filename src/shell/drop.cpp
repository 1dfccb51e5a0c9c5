/*
 * Sorts dropped paths into files and folders by asking the filesystem what each names now, and
 * shapes them into the "drag-drop" payload.
 */
#include "shell/drop.hpp"

#include <filesystem>
#include <system_error>

namespace sealdrop::shell {

DroppedPaths sort_dropped_paths(std::span<const std::string> paths) {
  namespace fs = std::filesystem;
  DroppedPaths dropped;
  for (const std::string& path : paths) {
    std::error_code error;
    // fs::status follows symbolic links, and the error_code overload reports a missing path
    // instead of throwing; such paths are skipped.
    const fs::file_status status = fs::status(path, error);
    if (error) continue;
    if (fs::is_directory(status))
      dropped.folders.push_back(path);
    else if (fs::is_regular_file(status))
      dropped.files.push_back(path);
  }
  return dropped;
}

Json drop_payload(const DroppedPaths& dropped) {
  return Json{{"paths", dropped.files}, {"folders", dropped.folders}};
}

}  // namespace sealdrop::shell
