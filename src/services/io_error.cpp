#include "services/io_error.hpp"

#include <string.h>

#include <cctype>

namespace sealdrop {
namespace {

// strerror_r comes in two flavours; each overload takes what its flavour returns.
[[maybe_unused]] const char* message_of(int /*result*/, const char* buffer) {
  return buffer;
}
[[maybe_unused]] const char* message_of(const char* result, const char* /*buffer*/) {
  return result;
}

}  // namespace

std::string io_error_text(int error_code) {
  char buffer[256] = {};
  std::string text = message_of(strerror_r(error_code, buffer, sizeof buffer), buffer);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  text.append(" (os error ").append(std::to_string(error_code)).append(")");
  return text;
}

}  // namespace sealdrop
