// The rules for the original file name a strong container carries: one final
// path component, so that restoring it can never leave the output folder, and
// no control character, so that showing it can never drive a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sealdrop::strong {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// A C0 control (U+0000..U+001F), DEL (U+007F) or a C1 control
// (U+0080..U+009F, two bytes in UTF-8).
bool has_control_character(std::string_view text);

// A name a reader restores: 1 to kMaxNameSize bytes of valid UTF-8, not "."
// or "..", with no '/', '\\' or NUL.
bool is_restorable_name(std::string_view name);

// A name the writer stores: a restorable name without control characters.
bool is_storable_name(std::string_view name);

// `name` (valid UTF-8) with each control character replaced by "_".
std::string without_control_characters(std::string_view name);

// `name` (valid UTF-8) cut to at most `max_bytes` bytes at a character
// boundary, keeping its extension when there is room for it and a character
// before it. A name that fits comes back as it is.
std::string shortened_name(std::string_view name, std::size_t max_bytes);

}  // namespace sealdrop::strong
