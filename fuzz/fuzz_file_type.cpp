// File-type sniffing of arbitrary bytes: one of the known texts, decided by
// the first kFileTypeWindow bytes alone.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "utils/file_type.hpp"

using namespace sealdrop;

// Any text outside this list aborts the run, so a new type that detect_file_type can return has to
// be added here too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 42> kTypes = {
      "png", "jpg", "mp3",  "txt",  "gif", "bmp",  "avi", "webp", "rar",  "pdf",  "zip",
      "gz",  "bin", "mp4",  "json", "xml", "html", "wav", "docx", "xlsx", "pptx", "odt",
      "ods", "odp", "epub", "webm", "mkv", "mov",  "m4a", "3gp",  "7z",   "tar",  "sqlite",
      "ico", "tif", "flac", "ogg",  "bz2", "xz",   "zst", "rtf",  "svg"};
  const ByteView input(data, size);
  const std::string_view type = detect_file_type(input);
  if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
    std::fprintf(stderr, "unknown type text\n");
    std::abort();
  }
  // Shorter input is its own prefix, so only longer input is checked: the type found must already
  // follow from the first kFileTypeWindow bytes, and never from a later byte.
  if (size > kFileTypeWindow && detect_file_type(input.first(kFileTypeWindow)) != type) {
    std::fprintf(stderr, "result depends on bytes after the first kFileTypeWindow\n");
    std::abort();
  }
  return 0;
}
