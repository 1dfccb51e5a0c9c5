#include "platform/error_text.hpp"

#include <string.h>

namespace sealdrop::platform {
namespace {

// strerror_r comes in two flavours; each overload takes what its flavour returns.
[[maybe_unused]] const char* message_of(int /*result*/, const char* buffer) {
  return buffer;
}
[[maybe_unused]] const char* message_of(const char* result, const char* /*buffer*/) {
  return result;
}

}  // namespace

std::string error_message(int error_code) {
  char buffer[256] = {};
  return message_of(strerror_r(error_code, buffer, sizeof buffer), buffer);
}

}  // namespace sealdrop::platform
