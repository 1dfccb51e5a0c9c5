#include "services/batch_outputs.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "services/paths.hpp"

namespace sealdrop {
namespace {

FileIdentity identity_of(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

bool contains(const std::vector<FileIdentity>& identities, FileIdentity identity) {
  return std::ranges::find(identities, identity) != identities.end();
}

}  // namespace

BatchOutputs::BatchOutputs(std::span<const std::string> inputs) {
  for (const std::string& input : inputs) {
    // Both the file an input leads to and, for a link, the link itself: an
    // output put in place of the link would be read instead of the file.
    struct stat info {};
    if (::stat(input.c_str(), &info) == 0) inputs_.push_back(identity_of(info));
    if (::lstat(input.c_str(), &info) == 0) inputs_.push_back(identity_of(info));
  }
}

bool BatchOutputs::taken(const std::string& path) const {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (contains(inputs_, identity_of(info)) || contains(written_, identity_of(info))) return true;
  if (!S_ISLNK(info.st_mode) || ::stat(path.c_str(), &info) != 0) return false;
  return contains(inputs_, identity_of(info)) || contains(written_, identity_of(info));
}

std::string BatchOutputs::claim(const std::string& path) const {
  return taken(path) ? next_free_path(path) : path;
}

void BatchOutputs::record(FileIdentity written) {
  written_.push_back(written);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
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
