// File names as the command line shows them: quoted the way `ls` quotes them
// in its shell-escape style, so that a name can neither forge a line of the
// report nor drive the terminal, and can be pasted back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace sealdrop::cli {

// `name` as it is when no byte of it needs quoting; else in single quotes (or
// double quotes, for a name whose only special character is "'"), with each
// control character, invalid UTF-8 byte and other unprintable character
// written as $'\n', $'\033', $'\302\205' and the like.
std::string shell_quoted(std::string_view name);

}  // namespace sealdrop::cli
