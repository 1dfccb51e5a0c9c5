#include "services/batch_outputs.hpp"

#include <algorithm>

#include "platform/file_status.hpp"
#include "services/paths.hpp"

namespace sealdrop {
namespace {

bool contains(const std::unordered_set<FileIdentity, FileIdentityHash>& identities,
              FileIdentity identity) {
  return identities.contains(identity);
}

}  // namespace

BatchOutputs::BatchOutputs(std::span<const std::string> inputs) {
  inputs_.reserve(2 * inputs.size());
  for (const std::string& input : inputs) {
    // Both the file an input leads to and, for a link, the link itself: an
    // output put in place of the link would be read instead of the file.
    if (const auto target = platform::status_of(input)) inputs_.insert(target->identity);
    if (const auto itself = platform::link_status_of(input)) inputs_.insert(itself->identity);
  }
}

bool BatchOutputs::taken(const std::string& path) const {
  const auto itself = platform::link_status_of(path);
  if (!itself) return false;
  if (contains(inputs_, itself->identity) || contains(written_, itself->identity)) return true;
  if (itself->kind != platform::FileKind::link) return false;
  const auto target = platform::status_of(path);
  if (!target) return false;
  return contains(inputs_, target->identity) || contains(written_, target->identity);
}

std::string BatchOutputs::claim(const std::string& path) const {
  return taken(path) ? next_free_path(path) : path;
}

void BatchOutputs::record(FileIdentity written) {
  written_.insert(written);
}

bool path_exists(const std::string& path) {
  return platform::link_status_of(path).has_value();
}

std::string next_free_path(const std::string& path) {
  for (std::size_t n = 1;; ++n) {
    std::string candidate = numbered_path(path, n);
    // Free when nothing is there; a folder that cannot be searched fails
    // later, when the file is written.
    if (!path_exists(candidate)) return candidate;
  }
}

}  // namespace sealdrop
