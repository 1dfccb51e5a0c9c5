// Guesses a file's type from the leading bytes of its content.
#pragma once

#include <cstddef>
#include <string_view>

#include "utils/bytes.hpp"

namespace sealdrop {

// The sniffing never reads past this many leading bytes: enough to reach the parts
// that tell an office document, an e-book or a Matroska file from its container.
inline constexpr std::size_t kFileTypeWindow = 64 * 1024;

// The extension the content calls for, lower case, without a dot: "png", "docx",
// "mkv", "txt" ...; "bin" for anything unrecognised, "txt" for text without a
// signature. Looks at no more than the first kFileTypeWindow bytes; never fails.
std::string_view detect_file_type(ByteView bytes);

}  // namespace sealdrop
