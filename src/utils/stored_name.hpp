// The rules for the original file name a strong container carries: one final
// path component, so that restoring it can never leave the output folder.
#pragma once

#include <string_view>

namespace sealdrop::strong {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// A name that may be stored and restored: 1 to kMaxNameSize bytes of valid
// UTF-8, not "." or "..", with no '/', '\\' or NUL.
bool is_storable_name(std::string_view name);

}  // namespace sealdrop::strong
