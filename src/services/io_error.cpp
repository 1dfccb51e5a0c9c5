#include "services/io_error.hpp"

#include <cctype>

#include "platform/error_text.hpp"

namespace sealdrop {

std::string io_error_text(int error_code) {
  std::string text = platform::error_message(error_code);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  text.append(" (os error ").append(std::to_string(error_code)).append(")");
  return text;
}

}  // namespace sealdrop
