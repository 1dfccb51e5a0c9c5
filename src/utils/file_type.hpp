// Guesses a file's type from the leading bytes of its content.
#pragma once

#include <string_view>

#include "utils/aes_core.hpp"

namespace sealdrop {

// One of "png", "jpg", "mp3", "txt", "gif", "bmp", "avi", "webp", "rar", "pdf",
// "zip", "gz", "bin", "mp4", "json", "xml", "html": lower case, no dot.
// "bin" for anything unrecognised, "txt" for plain text without a signature.
// Looks at no more than the first 256 bytes; never fails.
std::string_view detect_file_type(ByteView bytes);

}  // namespace sealdrop
