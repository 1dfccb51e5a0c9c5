// The error number of the call that just failed.
#pragma once

#include <cerrno>

namespace sealdrop::platform {

// errno, or EIO where a failing call left none.
inline int last_error() {
  return errno != 0 ? errno : EIO;
}

}  // namespace sealdrop::platform
