// The result of a file operation.
#pragma once

#include <expected>

namespace sealdrop {

// Failures carry the errno value; io_error_text() puts it into words.
template <typename T>
using IoResult = std::expected<T, int>;

}  // namespace sealdrop
