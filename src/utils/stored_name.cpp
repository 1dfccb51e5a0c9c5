/*
 * Checks and repairs the file name a strong container stores. The checks build on each other:
 * is_valid_utf8 decodes every sequence, is_restorable_name adds the length, dot-name and separator
 * rules, and is_storable_name also bans the control characters found by control_character_at.
 * without_control_characters replaces those characters instead of rejecting the name, and
 * shortened_name trims by bytes through cut_at_boundary, so a cut never splits a UTF-8 sequence.
 */
#include "utils/stored_name.hpp"

#include <cstdint>

#include "utils/strong_format.hpp"

namespace sealdrop::strong {
namespace {

// Bytes of the control character at `at`, or 0 when there is none there.
std::size_t control_character_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<std::uint8_t>(text[at]);
  // C0 controls and DEL are one byte each; a C1 control is 0xC2 followed by 0x80..0x9F, and the
  // second byte is checked only when it lies inside `text`.
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<std::uint8_t>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

bool is_continuation_byte(char c) {
  return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

// The longest start of `text` of at most `max_bytes` bytes that ends on a character boundary.
std::string_view cut_at_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return text.substr(0, end);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;  // smallest code point that needs this many bytes
    // The lead byte sets the length and keeps its payload bits; C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9, which is at least 0x80 and so accepted.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
      return false;  // a continuation byte, or 0xF8 and above
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogates, and the leads F5..F7,
    // which decode above 0x10FFFF.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at)
    if (control_character_at(text, at) != 0) return true;
  return false;
}

bool is_restorable_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameSize) return false;
  if (name == "." || name == "..") return false;
  // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return is_valid_utf8(name);
}

bool is_storable_name(std::string_view name) {
  return is_restorable_name(name) && !has_control_character(name);
}

std::string without_control_characters(std::string_view name) {
  std::string restored;
  restored.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    if (const std::size_t control = control_character_at(name, at); control != 0) {
      // A two-byte C1 control becomes a single '_', so the result can be shorter: "a\xC2\x85b"
      // gives "a_b".
      restored.push_back('_');
      at += control;
    } else {
      restored.push_back(name[at++]);
    }
  }
  return restored;
}

std::string shortened_name(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return std::string(name);
  // The extension starts at the last dot that is not the name's first byte.
  const std::size_t dot = name.rfind('.');
  // A dot at byte 0 (".bashrc") starts no extension. An extension is kept only if it leaves room
  // for a stem: "report-final.pdf" at 10 bytes gives "report.pdf". Otherwise the whole name is
  // cut.
  const std::string_view extension =
      dot != std::string_view::npos && dot > 0 ? name.substr(dot) : std::string_view();
  if (extension.size() < max_bytes) {
    const std::string_view stem =
        cut_at_boundary(name.substr(0, dot), max_bytes - extension.size());
    if (!stem.empty()) return std::string(stem) + std::string(extension);
  }
  return std::string(cut_at_boundary(name, max_bytes));
}

}  // namespace sealdrop::strong
