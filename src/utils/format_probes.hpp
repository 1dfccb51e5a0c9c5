// Readers for the structured formats that the type sniffing tells apart. Each looks
// only at the bytes it is given, which may end anywhere in the file, and never fails:
// what it cannot see is reported as absent.
#pragma once

#include <optional>
#include <string_view>

#include "utils/bytes.hpp"

namespace sealdrop::probe {

// The first entry of a zip archive, when it is stored uncompressed and lies whole in `bytes`.
struct StoredEntry {
  std::string_view name;
  std::string_view content;
};
std::optional<StoredEntry> zip_first_stored_entry(ByteView bytes);

// "word/", "xl/" or "ppt/": the folder of an Office Open XML package's main parts, when the
// entries in `bytes` hold one of them and a package part ("[Content_Types].xml", "_rels/..."
// or "docProps/..."); empty otherwise.
std::string_view ooxml_main_folder(ByteView bytes);

// The DocType of an EBML header ("webm", "matroska" ...); empty when there is none.
std::string_view ebml_doc_type(ByteView bytes);

// The doctype name and root element name of a markup document, as written, after an
// optional UTF-8 byte order mark, white space, declarations, processing instructions
// and comments; empty where absent.
struct MarkupStart {
  std::string_view doctype;
  std::string_view root;
};
MarkupStart markup_start(ByteView bytes);

// A ustar header block whose checksum field matches its bytes.
bool tar_header_checksum_ok(ByteView bytes);

// An icon directory with at least one plausible image entry.
bool ico_directory_ok(ByteView bytes);

// Tab, line feed, carriage return, printable ASCII and well-formed UTF-8 from U+00A0 on;
// a multi-byte character cut off by the end of `bytes` counts as text.
bool is_text(ByteView bytes);

}  // namespace sealdrop::probe
