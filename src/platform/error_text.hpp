// The system's words for an error number.
#pragma once

#include <string>

namespace sealdrop::platform {

// "No such file or directory" for ENOENT, as the C library words it.
std::string error_message(int error_code);

}  // namespace sealdrop::platform
