#include "utils/file_type.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/format_probes.hpp"

namespace sealdrop {
namespace {

using namespace std::string_view_literals;

// Bytes expected at an offset; a magic of no bytes matches any input.
struct Magic {
  std::size_t offset = 0;
  std::string_view bytes;

  bool found_in(ByteView b) const {
    return offset <= b.size() && b.size() - offset >= bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
  }
};

// A structured format's own test, given the row's detail.
using Check = bool (*)(ByteView, std::string_view detail);

// One way of recognising a type: both magics, then the check if there is one.
struct TypeRule {
  std::string_view type;
  Magic magic;
  Magic also{};
  Check check = nullptr;
  std::string_view detail{};

  bool matches(ByteView b) const {
    return magic.found_in(b) && also.found_in(b) && (check == nullptr || check(b, detail));
  }
};

bool zip_mimetype_is(ByteView b, std::string_view media_type) {
  const auto first = probe::zip_first_stored_entry(b);
  return first && first->name == "mimetype" && first->content == media_type;
}

bool ooxml_main_folder_is(ByteView b, std::string_view folder) {
  return probe::ooxml_main_folder(b) == folder;
}

bool ebml_doc_type_is(ByteView b, std::string_view doc_type) {
  return probe::ebml_doc_type(b) == doc_type;
}

bool markup_root_is(ByteView b, std::string_view root) {
  return probe::markup_start(b).root == root;
}

bool markup_doctype_is(ByteView b, std::string_view doctype) {
  const std::string_view found = probe::markup_start(b).doctype;
  return std::ranges::equal(found, doctype, [](char f, char d) {
    return (f >= 'A' && f <= 'Z' ? static_cast<char>(f - 'A' + 'a') : f) == d;
  });
}

bool tar_checksum_ok(ByteView b, std::string_view) {
  return probe::tar_header_checksum_ok(b);
}

bool ico_directory_ok(ByteView b, std::string_view) {
  return probe::ico_directory_ok(b);
}

constexpr Magic kZip{0, "PK\x03\x04"sv};
constexpr Magic kEbml{0, "\x1A\x45\xDF\xA3"sv};
constexpr Magic kBoxHeader{0, "\x00\x00\x00"sv};  // the size of a small first box
constexpr Magic kRiff{0, "RIFF"sv};
constexpr Magic kBzip2{0, "BZh"sv};

// The first row that matches gives the type. The rows whose marks lie past the first
// bytes come first: a tar archive starts with a member's name and a markup file with a
// declaration, either of which a first-byte row could take.
constexpr TypeRule kRules[] = {
    {"tar", {257, "ustar"}, {}, tar_checksum_ok},
    {"svg", {}, {}, markup_root_is, "svg"},
    {"html", {}, {}, markup_doctype_is, "html"},

    {"png", {0, "\x89PNG"}},
    {"jpg", {0, "\xFF\xD8\xFF"}},
    {"mp3", {0, "ID3"}},
    {"mp3", {0, "\xFF\xFB"}},
    {"txt", {0, "\xEF\xBB\xBF"}},  // UTF-8 byte order mark
    {"txt", {0, "\xFF\xFE"}},      // UTF-16 little-endian byte order mark
    {"txt", {0, "\xFE\xFF"}},      // UTF-16 big-endian byte order mark
    {"gif", {0, "GIF8"}},
    {"bmp", {0, "BM"}},
    {"webp", kRiff, {8, "WEBP"}},
    {"wav", kRiff, {8, "WAVE"}},
    {"avi", kRiff},  // "AVI ", and every other RIFF form
    {"rar", {0, "Rar!"}},
    {"pdf", {0, "%PDF"}},

    // Zip packages by their first entry or by their part names, else a zip.
    {"epub", kZip, {}, zip_mimetype_is, "application/epub+zip"},
    {"odt", kZip, {}, zip_mimetype_is, "application/vnd.oasis.opendocument.text"},
    {"ods", kZip, {}, zip_mimetype_is, "application/vnd.oasis.opendocument.spreadsheet"},
    {"odp", kZip, {}, zip_mimetype_is, "application/vnd.oasis.opendocument.presentation"},
    {"docx", kZip, {}, ooxml_main_folder_is, "word/"},
    {"xlsx", kZip, {}, ooxml_main_folder_is, "xl/"},
    {"pptx", kZip, {}, ooxml_main_folder_is, "ppt/"},
    {"zip", kZip},
    {"gz", {0, "\x1F\x8B"}},

    // ISO media by the major brand of its file type box.
    {"mov", kBoxHeader, {4, "ftypqt  "}},
    {"m4a", kBoxHeader, {4, "ftypM4A "}},
    {"3gp", kBoxHeader, {4, "ftyp3gp"}},
    {"mp4", kBoxHeader, {4, "ftyp"}},
    {"bin", kBoxHeader},  // any other box, or none: binary without a text test

    {"rtf", {0, "{\\rtf"}},
    {"json", {0, "{"}},
    {"xml", {0, "<?"}},
    {"html", {0, "<H"}},

    {"webm", kEbml, {}, ebml_doc_type_is, "webm"},
    {"mkv", kEbml, {}, ebml_doc_type_is, "matroska"},
    {"7z", {0, "7z\xBC\xAF\x27\x1C"}},
    {"sqlite", {0, "SQLite format 3\x00"sv}},
    {"ico", {0, "\x00\x00\x01\x00"sv}, {}, ico_directory_ok},
    {"tif", {0, "II*\x00"sv}},
    {"tif", {0, "MM\x00*"sv}},
    {"tif", {0, "II+\x00"sv}},  // BigTIFF
    {"tif", {0, "MM\x00+"sv}},
    {"flac", {0, "fLaC"}},
    {"ogg", {0, "OggS"}},
    {"bz2", kBzip2, {4, "1AY&SY"}},                    // then the first block
    {"bz2", kBzip2, {4, "\x17\x72\x45\x38\x50\x90"}},  // then the end of an empty stream
    {"xz", {0, "\xFD\x37zXZ\x00"sv}},
    {"zst", {0, "\x28\xB5\x2F\xFD"}},
};

// The text test judges this many leading bytes; what follows them does not count.
constexpr std::size_t kTextProbe = 256;

}  // namespace

std::string_view detect_file_type(ByteView bytes) {
  if (bytes.size() < 4) return "bin";
  const ByteView b = bytes.first(std::min(bytes.size(), kFileTypeWindow));
  const auto rule = std::ranges::find_if(kRules, [b](const TypeRule& r) { return r.matches(b); });
  if (rule != std::ranges::end(kRules)) return rule->type;
  return probe::is_text(b.first(std::min(b.size(), kTextProbe))) ? "txt" : "bin";
}

}  // namespace sealdrop
