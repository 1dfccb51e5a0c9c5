/*
 * Small parsers over a file's leading bytes that tell formats apart: zip local headers, the EBML
 * header, the start of a markup document, a tar header block, an icon directory and a UTF-8 text
 * test. Each works on a window that may be cut off, so reads are checked against the span's size
 * and a structure running past the end gives an empty or false answer, not an error. Views
 * returned point into the input bytes and live only as long as they do. The anonymous namespace
 * holds the shared readers: little-endian fields, EBML variable-length integers and markup
 * scanning.
 */
#include "utils/format_probes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace sealdrop::probe {
namespace {

// Reinterprets the same bytes as characters without copying, so string_view search and comparison
// apply.
std::string_view as_chars(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Little-endian: bytes 0x34 0x12 read as 0x1234. The caller ensures at + 1 is in range.
std::uint32_t le16(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

// Two little-endian halves; bytes 78 56 34 12 read as 0x12345678.
std::uint32_t le32(ByteView b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

// ---------------------------------------------------------------- zip

constexpr std::string_view kLocalHeader{"PK\x03\x04", 4};
// The fixed part of a local header; the name starts right after it.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint32_t kSizesAfterData = 0x08;   // general purpose flag bit 3
constexpr std::uint32_t kZip64Size = 0xFFFFFFFF;  // the real size is in an extra field

// Fields read from one local header; name is a view into the input.
struct LocalEntry {
  std::string_view name;
  std::uint32_t flags = 0;
  std::uint32_t method = 0;
  std::uint32_t packed_size = 0;
  std::size_t data = 0;  // offset of the entry's data, which may lie past the bytes
};

// The local file header at `at`, when it and its name lie in `b`.
std::optional<LocalEntry> local_entry_at(ByteView b, std::size_t at) {
  // Checks at first so the subtraction cannot wrap, then that all 30 fixed bytes are present.
  if (at > b.size() || b.size() - at < kLocalHeaderSize) return std::nullopt;
  if (as_chars(b.subspan(at, kLocalHeader.size())) != kLocalHeader) return std::nullopt;
  const std::size_t name_at = at + kLocalHeaderSize;
  // Only the name must lie in b; the data offset also adds the 16-bit length at offset 28 and may
  // point past the end.
  const std::size_t name_size = le16(b, at + 26);
  if (b.size() - name_at < name_size) return std::nullopt;
  return LocalEntry{.name = as_chars(b.subspan(name_at, name_size)),
                    .flags = le16(b, at + 6),
                    .method = le16(b, at + 8),
                    .packed_size = le32(b, at + 18),
                    .data = name_at + name_size + le16(b, at + 28)};
}

// True means entry.data + packed_size is where the next header starts.
bool sizes_known(const LocalEntry& entry) {
  return (entry.flags & kSizesAfterData) == 0 && entry.packed_size != kZip64Size;
}

// Where the header after `entry` starts. A streamed entry's size follows its data, so
// the next header is searched for instead of reached.
std::size_t next_entry_offset(ByteView b, const LocalEntry& entry) {
  // May lie past b; ooxml_main_folder's loop then stops because at is no longer below the size.
  if (sizes_known(entry)) return entry.data + entry.packed_size;
  // Data starting at or past the end leaves nothing to search, so scanning ends.
  if (entry.data >= b.size()) return b.size();
  // A signature inside the entry's own data is taken as the next header too; local_entry_at then
  // reads it as one.
  const std::size_t found = as_chars(b).find(kLocalHeader, entry.data);
  return found == std::string_view::npos ? b.size() : found;
}

// ---------------------------------------------------------------- EBML

constexpr std::uint32_t kEbmlDocType = 0x4282;

// A decoded value and the number of bytes it took.
struct Vint {
  std::uint64_t value = 0;
  std::size_t length = 0;
};

// An EBML variable-length integer at `at`, its length marker kept for an element ID
// and dropped for a size. An all-ones size means "unknown" and reads as the maximum.
std::optional<Vint> vint_at(ByteView b, std::size_t at, bool keep_marker, std::size_t longest) {
  // A zero first byte has no length marker in its 8 bits, so it is refused; this also bounds the
  // marker search below.
  if (at >= b.size() || b[at] == 0) return std::nullopt;
  // Length is one plus the leading zero bits of the first byte: 0x81 gives 1, 0x42 gives 2.
  std::size_t length = 1;
  while ((b[at] & (0x80 >> (length - 1))) == 0) ++length;
  // longest caps IDs at 4 bytes and sizes at 8; a vint cut off by the end of b is refused.
  if (length > longest || b.size() - at < length) return std::nullopt;
  const std::uint8_t marker = static_cast<std::uint8_t>(0x80 >> (length - 1));
  // With the marker kept, 0x42 0x82 reads as 0x4282; as a size, 0x40 0x02 reads as 2.
  std::uint64_t value = keep_marker ? b[at] : (b[at] & (marker - 1));
  // Sizes count as all ones for 0xFF alone, or for 0x7F 0xFF in two bytes.
  bool all_ones = (b[at] & (marker - 1)) == marker - 1;
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 8) | b[at + i];
    all_ones = all_ones && b[at + i] == 0xFF;
  }
  // IDs keep their bytes even when all ones, since they are compared as written.
  if (!keep_marker && all_ones) value = UINT64_MAX;
  return Vint{value, length};
}

// ---------------------------------------------------------------- markup

bool is_markup_space(char c) {
  // Only these four count as white space between markup constructs.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view skip_space(std::string_view s) {
  while (!s.empty() && is_markup_space(s.front())) s.remove_prefix(1);
  return s;
}

bool is_name_start(char c) {
  // A digit, '!', '?' or '/' cannot start a name, so name_at gives empty for it.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

// The name at the start of `s`, up to white space or the end of the tag.
std::string_view name_at(std::string_view s) {
  if (s.empty() || !is_name_start(s.front())) return {};
  // With no stop character the name runs to the end of s; '[' ends a doctype name before an
  // internal subset.
  const std::size_t end = s.find_first_of(" \t\r\n/>[");
  return s.substr(0, end);
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  // Only s is folded to upper case, so prefix must be written in upper case to match.
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = s[i] >= 'a' && s[i] <= 'z' ? static_cast<char>(s[i] - 'a' + 'A') : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// `s` after the first `end`, or empty when `s` has none.
std::string_view past(std::string_view s, std::string_view end) {
  const std::size_t found = s.find(end);
  // An unclosed construct gives an empty view, which ends markup_start's scan with nothing found.
  return found == std::string_view::npos ? std::string_view{} : s.substr(found + end.size());
}

// ---------------------------------------------------------------- text

// The bytes that may follow a UTF-8 lead byte, by position (Unicode's table of
// well-formed byte sequences): no overlong forms, surrogates or code points past U+10FFFF.
struct Utf8Form {
  std::size_t length = 0;  // 0: not a lead byte
  // These bound only the byte right after the lead; later bytes must be 0x80..0xBF.
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
};

Utf8Form utf8_form(std::uint8_t lead) {
  // Leads 0x80..0xC1 and 0xF5..0xFF fall through to length 0, which is_text rejects.
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  // E0 needs a second byte of at least 0xA0, ED at most 0x9F, F0 at least 0x90 and F4 at most
  // 0x8F; the other leads allow the full continuation range.
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

bool is_text_ascii(std::uint8_t b) {
  // Tab, LF and CR are the only control bytes counted as text; NUL and 0x7F are not.
  return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E);
}

}  // namespace

// Only a first entry that is stored (method 0), has its sizes in the header and has all its data
// inside the bytes qualifies.
std::optional<StoredEntry> zip_first_stored_entry(ByteView bytes) {
  const auto entry = local_entry_at(bytes, 0);
  if (!entry || entry->method != 0 || !sizes_known(*entry)) return std::nullopt;
  // Compared by subtraction so a large packed size cannot wrap the sum.
  if (entry->data > bytes.size() || bytes.size() - entry->data < entry->packed_size) {
    return std::nullopt;
  }
  return StoredEntry{entry->name, as_chars(bytes.subspan(entry->data, entry->packed_size))};
}

// Walks local headers from offset 0 until one cannot be read.
std::string_view ooxml_main_folder(ByteView bytes) {
  static constexpr std::array<std::string_view, 3> kMainFolders = {"word/", "xl/", "ppt/"};
  bool package_part = false;
  std::string_view folder;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto entry = local_entry_at(bytes, at);
    if (!entry) break;
    const std::string_view name = entry->name;
    // package_part records that some entry so far is a package part, and folder keeps the first
    // main folder seen; both must be found, in either order, before an answer.
    if (name == "[Content_Types].xml" || name.starts_with("_rels/") ||
        name.starts_with("docProps/")) {
      package_part = true;
    }
    for (const std::string_view main : kMainFolders) {
      if (folder.empty() && name.starts_with(main)) folder = main;
    }
    if (package_part && !folder.empty()) return folder;
    at = next_entry_offset(bytes, *entry);
  }
  // Running out of readable headers before both marks are seen gives empty, so a zip with only a
  // "word/" folder is not reported.
  return {};
}

std::string_view ebml_doc_type(ByteView bytes) {
  // Anything but the expected header element ID gives empty.
  const auto header_id = vint_at(bytes, 0, true, 4);
  if (!header_id || header_id->value != 0x1A45DFA3) return {};
  const auto header_size = vint_at(bytes, header_id->length, false, 8);
  if (!header_size) return {};
  // at is where the header's children begin.
  std::size_t at = header_id->length + header_size->length;
  // A header size past the bytes, including the all-ones unknown size, is clamped to the end of
  // the input.
  const std::size_t end = bytes.size() - at < header_size->value
                              ? bytes.size()
                              : at + static_cast<std::size_t>(header_size->value);
  while (at < end) {
    const auto id = vint_at(bytes, at, true, 4);
    if (!id) return {};
    const auto size = vint_at(bytes, at + id->length, false, 8);
    if (!size) return {};
    at += id->length + size->length;
    // A child whose stated size runs past end gives empty instead of reading beyond it.
    if (end - std::min(at, end) < size->value) return {};
    if (id->value == kEbmlDocType) {
      std::string_view doc_type =
          as_chars(bytes.subspan(at, static_cast<std::size_t>(size->value)));
      // A string element may be padded with NULs.
      while (!doc_type.empty() && doc_type.back() == '\0') doc_type.remove_suffix(1);
      return doc_type;
    }
    // Other children are skipped by their stated size.
    at += static_cast<std::size_t>(size->value);
  }
  return {};
}

// Skips a byte order mark, then any mix of white space, processing instructions, comments and one
// or more DOCTYPEs before the first element. "<!doctype html><html>" yields doctype "html" and
// root "html"; "<?xml?><svg" yields root "svg".
MarkupStart markup_start(ByteView bytes) {
  std::string_view s = as_chars(bytes);
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  MarkupStart found;
  for (;;) {
    s = skip_space(s);
    if (s.starts_with("<?")) {
      s = past(s, "?>");
    } else if (s.starts_with("<!--")) {
      // The search starts after "<!--", so its own dashes cannot close it.
      s = past(s.substr(4), "-->");
    } else if (starts_with_ignoring_case(s, "<!DOCTYPE")) {
      const std::string_view rest = skip_space(s.substr(9));
      found.doctype = name_at(rest);
      // An internal subset in brackets may hold '>' of its own.
      const std::size_t open = rest.find_first_of("[>");
      // A DOCTYPE with neither '[' nor '>' keeps its name and ends the scan.
      if (open == std::string_view::npos) return found;
      // With an internal subset, skips to the first ']' and then the following '>'.
      s = rest[open] == '[' ? past(past(rest.substr(open), "]"), ">") : rest.substr(open + 1);
    } else if (s.size() > 1 && s.front() == '<') {
      // The first tag ends the scan; "</" or an unhandled "<!" gives an empty root.
      found.root = name_at(s.substr(1));
      return found;
    } else {
      // Any other text before a tag means no root.
      return found;
    }
  }
}

// Checks one 512-byte header block: the checksum field must hold optional spaces, at least one
// octal digit, then only spaces and NULs.
bool tar_header_checksum_ok(ByteView bytes) {
  constexpr std::size_t kBlock = 512;
  constexpr std::size_t kField = 148;
  constexpr std::size_t kFieldSize = 8;
  if (bytes.size() < kBlock) return false;
  const std::string_view field = as_chars(bytes.subspan(kField, kFieldSize));
  std::size_t i = field.find_first_not_of(' ');
  // A field of only spaces is refused.
  if (i == std::string_view::npos) return false;
  std::uint32_t recorded = 0;
  const std::size_t digits_from = i;
  // At most eight octal digits, so the value stays below 8^8 and fits in 32 bits.
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    recorded = recorded * 8 + static_cast<std::uint32_t>(field[i] - '0');
  }
  if (i == digits_from ||
      field.find_first_not_of(std::string_view(" \0", 2), i) != std::string_view::npos) {
    return false;
  }
  // The sum counts the checksum field as spaces. Some old writers summed signed bytes.
  std::uint32_t unsigned_sum = 0;
  std::int32_t signed_sum = 0;
  for (std::size_t k = 0; k < kBlock; ++k) {
    // The field's own 8 bytes count as 0x20 each; a block of zeros apart from the field sums to 8
    // × 32 = 256, octal 400.
    const std::uint8_t b = k >= kField && k < kField + kFieldSize ? ' ' : bytes[k];
    unsigned_sum += b;
    signed_sum += static_cast<std::int8_t>(b);
  }
  // A match with either sum is accepted.
  return recorded == unsigned_sum || static_cast<std::int32_t>(recorded) == signed_sum;
}

// Checks an icon header and its first directory entry; the other entries are not read.
bool ico_directory_ok(ByteView bytes) {
  constexpr std::size_t kDirectory = 6;
  constexpr std::size_t kEntry = 16;
  if (bytes.size() < kDirectory + kEntry) return false;
  // The first two 16-bit fields must be 0 and 1.
  if (le16(bytes, 0) != 0 || le16(bytes, 2) != 1) return false;
  const std::uint32_t count = le16(bytes, 4);
  // The first entry's reserved byte is at offset 9, planes at 10, image size at 14 and image
  // offset at 18.
  const std::uint32_t reserved = bytes[kDirectory + 3];
  const std::uint32_t planes = le16(bytes, kDirectory + 4);
  const std::uint32_t image_size = le32(bytes, kDirectory + 8);
  const std::uint32_t image_offset = le32(bytes, kDirectory + 12);
  // The image must begin after the header and every entry: with count 1, at offset 22 or later.
  return count > 0 && reserved == 0 && planes <= 1 && image_size > 0 &&
         image_offset >= kDirectory + kEntry * count;
}

// Checks every byte; empty input counts as text. A multi-byte sequence cut off at the end is
// accepted when the bytes present fit, so a window ending mid-character still counts.
bool is_text(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      if (!is_text_ascii(lead)) return false;
      ++i;
      continue;
    }
    const Utf8Form form = utf8_form(lead);
    if (form.length == 0) return false;
    // As the last two bytes, E2 82 give present 2 of length 3, and only those two are checked.
    const std::size_t present = std::min(form.length, bytes.size() - i);
    for (std::size_t k = 1; k < present; ++k) {
      const std::uint8_t next = bytes[i + k];
      const bool fits = k == 1 ? next >= form.second_low && next <= form.second_high
                               : next >= 0x80 && next <= 0xBF;
      if (!fits) return false;
    }
    // U+0080..U+009F are C1 control characters, not text.
    if (lead == 0xC2 && present > 1 && bytes[i + 1] < 0xA0) return false;
    // Advances past the sequence, or past the end when it was cut off.
    i += present;
  }
  return true;
}

}  // namespace sealdrop::probe
