// File-type sniffing of arbitrary bytes: one of the known texts, decided by
// the first 256 bytes alone.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "utils/file_type.hpp"

using namespace sealdrop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 17> kTypes = {
      "png", "jpg", "mp3", "txt", "gif", "bmp",  "avi", "webp", "rar",
      "pdf", "zip", "gz",  "bin", "mp4", "json", "xml", "html"};
  const ByteView input(data, size);
  const std::string_view type = detect_file_type(input);
  if (std::find(kTypes.begin(), kTypes.end(), type) == kTypes.end()) {
    std::fprintf(stderr, "unknown type text\n");
    std::abort();
  }
  if (size > 256 && detect_file_type(input.first(256)) != type) {
    std::fprintf(stderr, "result depends on bytes after the first 256\n");
    std::abort();
  }
  return 0;
}
