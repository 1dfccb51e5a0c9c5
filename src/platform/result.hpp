// The outcome of an operating-system call: a value, or the error number the
// system gave (an errno value, which io_error_text() puts into words).
#pragma once

#include <expected>

namespace sealdrop::platform {

template <typename T>
using Result = std::expected<T, int>;

}  // namespace sealdrop::platform
