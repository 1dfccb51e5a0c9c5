// Writing a whole text to a descriptor, as the command line's terminal and
// standard-error output need it.
#pragma once

#include <string_view>

namespace sealdrop::cli {

// Writes all of `text`, going on after a signal interrupts the write; gives up
// silently on an error or a descriptor that takes nothing, where no one could be told.
void write_all(int fd, std::string_view text);

}  // namespace sealdrop::cli
