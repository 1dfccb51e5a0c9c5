// The key a window's top frame signs its bridge messages with.
#pragma once

#include <string>

namespace sealdrop::shell {

// 128 random bits as 32 lowercase hex digits, drawn from the system's random source.
std::string make_frame_key();

}  // namespace sealdrop::shell
