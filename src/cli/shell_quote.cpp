#include "cli/shell_quote.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace sealdrop::cli {
namespace {

// One character of a name: its bytes, and whether it is shown as it is.
struct Piece {
  std::string_view bytes;
  bool printable = true;
};

// Printable by the C library's Unicode tables, as `ls` decides in a UTF-8
// locale; without that locale, anything but a control character is.
bool is_printable(char32_t point) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return false;
  if (utf8 == locale_t{}) return true;
  return ::iswprint_l(static_cast<wint_t>(point), utf8) != 0;
}

// The well-formed UTF-8 sequence at `at` and its code point; none for a broken one.
std::optional<char32_t> decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  char32_t least = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  char32_t point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3Fu);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return std::nullopt;
  return point;
}

std::vector<Piece> pieces_of(std::string_view name) {
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 1;
    const auto point = decode_at(name, at, length);
    if (!point) length = 1;  // a broken byte is escaped on its own
    pieces.push_back({name.substr(at, length), point && is_printable(*point)});
    at += length;
  }
  return pieces;
}

// Characters a shell would read as more than themselves; '#' and '~' only at the start.
bool is_shell_special(char c, bool first) {
  switch (c) {
    case '#':
    case '~': return first;
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|': return true;
    default: return false;
  }
}

// Characters that read the same inside double quotes as they are: every
// printable one but those a shell or a C string treats specially.
bool reads_the_same_in_double_quotes(const Piece& piece, bool first) {
  if (!piece.printable) return false;
  const char c = piece.bytes.front();
  if (c == ' ' || c == '\'') return true;
  if (c == '#' || c == '~') return first;
  return !is_shell_special(c, first);
}

// The escape of one unprintable byte inside $'...'.
std::string escaped(std::uint8_t byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    default:
      return {'\\', static_cast<char>('0' + (byte >> 6)),
              static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
  }
}

}  // namespace

std::string shell_quoted(std::string_view name) {
  if (name.empty()) return "''";
  const std::vector<Piece> pieces = pieces_of(name);
  bool needs_quotes = false;
  bool has_single_quote = false;
  bool double_quotes_do = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const bool first = i == 0;
    if (!piece.printable || is_shell_special(piece.bytes.front(), first)) needs_quotes = true;
    if (piece.bytes == "'") has_single_quote = true;
    if (!reads_the_same_in_double_quotes(piece, first)) double_quotes_do = false;
  }
  if (!needs_quotes) return std::string(name);
  if (has_single_quote && double_quotes_do) return "\"" + std::string(name) + "\"";

  std::string quoted = "'";
  bool in_escapes = false;  // inside $'...'
  for (const Piece& piece : pieces) {
    if (!piece.printable) {
      if (!in_escapes) quoted += "'$'";
      in_escapes = true;
      for (const char byte : piece.bytes) quoted += escaped(static_cast<std::uint8_t>(byte));
    } else if (piece.bytes == "'") {
      quoted += "'\\''";
      in_escapes = false;
    } else {
      if (in_escapes) quoted += "''";
      in_escapes = false;
      quoted += piece.bytes;
    }
  }
  quoted += "'";
  return quoted;
}

}  // namespace sealdrop::cli
