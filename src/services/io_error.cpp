#include "services/io_error.hpp"

#include <string.h>

#include <cctype>

#include "utils/catalog.hpp"

namespace sealdrop {
namespace {

// strerror_r comes in two flavours; each overload takes what its flavour returns.
[[maybe_unused]] const char* message_of(int /*result*/, const char* buffer) {
  return buffer;
}
[[maybe_unused]] const char* message_of(const char* result, const char* /*buffer*/) {
  return result;
}

// The system's message for `error_code`, without trailing space.
std::string system_words(int error_code) {
  char buffer[256] = {};
  std::string text = message_of(strerror_r(error_code, buffer, sizeof buffer), buffer);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

Fault io_fault(int error_code) { return os_fault(error_code, system_words(error_code)); }

std::string io_error_text(int error_code) { return text(io_fault(error_code)); }

}  // namespace sealdrop
