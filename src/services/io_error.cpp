/*
 * Turns an errno value into a Fault carrying the system's message with its trailing whitespace
 * trimmed, and that Fault into text.
 */
#include "services/io_error.hpp"

#include <cctype>

#include "platform/error_text.hpp"
#include "utils/catalog.hpp"

namespace sealdrop {
namespace {

// The system's message for `error_code`, without trailing space.
std::string system_words(int error_code) {
  std::string text = platform::error_message(error_code);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

Fault io_fault(int error_code) {
  return os_fault(error_code, system_words(error_code));
}

std::string io_error_text(int error_code) {
  return text(io_fault(error_code));
}

}  // namespace sealdrop
