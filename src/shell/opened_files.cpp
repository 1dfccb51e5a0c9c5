#include "shell/opened_files.hpp"

#include <filesystem>
#include <system_error>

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

}  // namespace sealdrop::shell
