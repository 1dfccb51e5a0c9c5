// One call's JSON text, as the page's bridge and the headless runner receive it.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop {

// No command's arguments come near this; a deeper message is refused as malformed.
inline constexpr std::size_t kMaxMessageDepth = 64;

// Parses one message. Arrays and objects nested deeper than `max_depth` are refused
// before anything of them is built, so a hostile message costs no more than its length.
// The parser's string buffer is sized once and wiped after every string it hands over,
// so no decoded string of the message (a password) stays behind in it. The text itself
// is the caller's to wipe. The error says what is wrong, for logs and tests; it never
// repeats the text.
std::expected<Json, std::string> parse_message(std::string_view text,
                                               std::size_t max_depth = kMaxMessageDepth);

// Wipes every string in `value` (object keys aside): what a call's arguments may still hold
// of a password when the command did not read it (an error came first). Recursive, so for
// values no deeper than parse_message allows.
void wipe_strings(Json& value) noexcept;

}  // namespace sealdrop
