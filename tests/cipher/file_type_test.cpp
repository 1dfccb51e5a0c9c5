/*
 * Tests detect_file_type, which judges a byte buffer by its leading bytes and returns a short
 * extension string. When no format matches, well-formed UTF-8 gives "txt" and anything else gives
 * "bin". Table rows cover whole signatures, partial signatures that fall through to the text test,
 * and buffers too short to judge. Small writers build zip local entries, EBML headers, tar headers
 * and icon directories, so the structure-aware checks see realistic layouts. Further tables pin
 * the UTF-8 rules at the 256-byte probe edge, and the last test checks that nothing past
 * kFileTypeWindow changes the verdict.
 */
#include "utils/file_type.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes_util.hpp"

namespace sealdrop {
namespace {

using namespace std::string_view_literals;
using test::concat;
using test::from_text;

Bytes raw(std::string_view bytes) {
  return from_text(bytes);
}

// The result is `head` filled with `fill` up to `total` bytes; a head longer than `total` is cut.
Bytes repeat(std::string_view head, char fill, std::size_t total) {
  Bytes out = from_text(head);
  out.resize(total, static_cast<std::uint8_t>(fill));
  return out;
}

// Takes `bytes` by value and returns the changed copy; `at` must lie inside it.
Bytes with_byte_at(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

TEST(DetectFileType, SignaturesNotesAndEdges) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string_view type;
  };
  using namespace std::string_literals;
  // Exactly 256 bytes, the length of the text probe: a non-text byte at offset 255 is seen, one at
  // offset 256 is not.
  const Bytes text256 = repeat("plain text ", 'a', 256);
  // Anything under four bytes is bin, while a bare RIFF already counts as avi. RIFF with WEBP or
  // WAVE at offset 8 gives webp or wav; any other form type, or none, gives avi. A zip needs the
  // local-header signature, not the empty-archive one. A zero-led box needs ftyp at offset 4 and a
  // third byte of 0; without ftyp it is bin, with no text test. A leading brace is json whatever
  // follows.
  const Row rows[] = {
      // Too short to judge.
      {"empty", {}, "bin"},
      {"one byte", raw("a"), "bin"},
      {"two-byte json object", raw("{}"), "bin"},
      {"three ascii letters", raw("abc"), "bin"},
      {"three-byte jpeg start", raw("\xFF\xD8\xFF"), "bin"},

      // One row each of the signature table.
      {"png", raw("\x89PNG\r\n\x1a\n"), "png"},
      {"jpeg", raw("\xFF\xD8\xFF\xE0\x00\x10JFIF"s), "jpg"},
      {"mp3 with id3 tag", raw("ID3\x04\x00"s), "mp3"},
      {"mp3 frame sync", raw("\xFF\xFB\x90\x00"s), "mp3"},
      {"utf-8 bom", raw("\xEF\xBB\xBFhello"), "txt"},
      {"utf-16 le bom", raw("\xFF\xFEh\x00"s), "txt"},
      {"utf-16 be bom", raw("\xFE\xFF\x00h"s), "txt"},
      {"gif87a", raw("GIF87a"), "gif"},
      {"gif89a", raw("GIF89a"), "gif"},
      {"bmp", raw("BM\x36\x00\x0C\x00"s), "bmp"},
      {"webp", raw("RIFF\x24\x00\x00\x00WEBPVP8 "s), "webp"},
      {"riff avi",
       raw("RIFF\x24\x00\x00\x00"
           "AVI LIST"s),
       "avi"},
      {"riff wave", raw("RIFF\x24\x00\x00\x00WAVEfmt "s), "wav"},
      {"riff of another form is avi", raw("RIFF\x24\x00\x00\x00CDXAfmt "s), "avi"},
      {"riff of exactly four bytes", raw("RIFF"), "avi"},
      {"riff of eleven bytes ending in WEB", raw("RIFF\x00\x00\x00\x00WEB"s), "avi"},
      {"riff webp in lower case", raw("RIFF\x00\x00\x00\x00webp"s), "avi"},
      {"rar", raw("Rar!\x1A\x07\x00"s), "rar"},
      {"pdf", raw("%PDF-1.7\n"), "pdf"},
      {"zip", raw("PK\x03\x04\x14\x00"s), "zip"},
      {"office document is a zip", raw("PK\x03\x04\x14\x00\x06\x00[Content_Types].xml"s), "zip"},
      {"empty zip archive", raw("PK\x05\x06"s + std::string(18, '\0')), "bin"},
      {"gzip", raw("\x1F\x8B\x08\x00"s), "gz"},
      {"mp4",
       raw("\x00\x00\x00\x18"
           "ftypmp42"s),
       "mp4"},
      {"mp4 of exactly eight bytes",
       raw("\x00\x00\x00\x20"
           "ftyp"s),
       "mp4"},
      {"mp4 with a first box of 256 bytes",
       raw("\x00\x00\x01\x00"
           "ftypisom"s),
       "bin"},
      {"four zero-led bytes", raw("\x00\x00\x00\x18"s), "bin"},
      {"seven zero-led bytes",
       raw("\x00\x00\x00\x18"
           "fty"s),
       "bin"},
      {"zero-led without ftyp skips the text test", raw("\x00\x00\x00\x18moov"s), "bin"},
      {"json object", raw("{\"a\": 1}"), "json"},
      {"json brace then binary", raw("{\x00\xFF\x80"s), "json"},
      {"xml declaration", raw("<?xml version=\"1.0\"?>"), "xml"},
      {"upper-case html tag", raw("<HTML><BODY>"), "html"},
      {"upper-case H then anything", raw("<H\x01\x02"), "html"},

      // Partial signatures fall through to the text test.
      {"RIF then other", raw("RIFX data"), "txt"},
      {"%PD then other", raw("%PDX-1.7"), "txt"},
      {"PK then other", raw("PK\x01\x02"), "bin"},
      {"PK text", raw("PKZIP notes"), "txt"},
      {"Rar then other", raw("Rar?"), "txt"},
      {"GIF then other", raw("GIF7"), "txt"},
      {"ID then other", raw("IDEA"), "txt"},
      {"lower-case html tag", raw("<html><body>"), "txt"},
      {"doctype", raw("<!DOCTYPE html>\n<html>"), "html"},
      {"json array", raw("[1, 2, 3]"), "txt"},
      {"json after white space", raw(" {\"a\": 1}"), "txt"},
      {"json after a line feed", raw("\n{\"a\": 1}"), "txt"},
      {"B then lower m", raw("Bmore text"), "txt"},

      // The text test.
      {"ascii with tab cr lf", raw("a\tb\r\nc\n"), "txt"},
      {"utf-8 accents without bom", raw("caf\xC3\xA9 au lait"), "txt"},
      {"cjk without bom", raw("notes: \xE6\x96\x87\xE4\xBB\xB6"), "txt"},
      {"cjk behind a bom", raw("\xEF\xBB\xBF\xE6\x96\x87\xE4\xBB\xB6"), "txt"},
      {"form feed", raw("page one\x0Cpage two"), "bin"},
      {"escape", raw("\x1B[31mred"), "bin"},
      {"delete", raw("text\x7F"), "bin"},
      {"nul in text", raw("text\x00more"s), "bin"},
      {"exactly 256 text bytes", text256, "txt"},
      {"non-text byte at offset 255", with_byte_at(text256, 255, 0x0C), "bin"},
      {"non-text byte at offset 256", with_byte_at(repeat("text ", 'b', 300), 256, 0x00), "txt"},
      {"256 text bytes then binary", with_byte_at(repeat("text ", 'c', 4096), 1000, 0xFF), "txt"},
  };
  // The row name is printed on failure, since every row shares this one test.
  for (const Row& row : rows) {
    EXPECT_EQ(detect_file_type(row.bytes), row.type) << row.name;
  }
}

// ---------------------------------------------------------------- structured formats

void put_le(Bytes& out, std::uint64_t value, int size) {
  // Little-endian: byte i holds bits 8i to 8i+7, so put_le(out, 0x0102, 2) appends 02 01.
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

struct ZipEntry {
  std::string name;
  std::string content;
  bool streamed = false;     // sizes in a descriptor after the data, as a stream writer does
  std::uint16_t method = 0;  // the content is written as given either way
};

// Local entries as a zip writer lays them out; the sniffing reads nothing else.
Bytes zip_of(const std::vector<ZipEntry>& entries) {
  // Each entry is a 30-byte local header, then the name, then the raw content. No central
  // directory is written: only a 22-byte end record, zero after its signature.
  Bytes out;
  for (const ZipEntry& e : entries) {
    const auto size = static_cast<std::uint32_t>(e.content.size());
    put_text(out, "PK\x03\x04");
    put_le(out, 20, 2);
    // Flag bit 3 says the sizes follow the data in a descriptor, so the size fields below stay
    // zero.
    put_le(out, e.streamed ? 0x08 : 0, 2);
    put_le(out, e.method, 2);
    put_le(out, 0, 8);  // time, date, crc
    put_le(out, e.streamed ? 0 : size, 4);
    put_le(out, e.streamed ? 0 : size, 4);
    // The name length, then an extra-field length of zero.
    put_le(out, static_cast<std::uint32_t>(e.name.size()), 2);
    put_le(out, 0, 2);
    put_text(out, e.name);
    put_text(out, e.content);
    if (e.streamed) {
      // The descriptor holds a signature, a zero CRC, then the compressed and uncompressed sizes.
      put_text(out, "PK\x07\x08");
      put_le(out, 0, 4);
      put_le(out, size, 4);
      put_le(out, size, 4);
    }
  }
  put_text(out, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  return out;
}

// An EBML header holding a version and the given DocType.
Bytes ebml_with_doc_type(std::string_view doc_type) {
  Bytes body = from_text("\x42\x86\x81\x01");  // EBMLVersion 1
  body.push_back(0x42);
  body.push_back(0x82);
  // The DocType element's size is a one-byte length marked by 0x80, so the name must stay under
  // 127 bytes.
  body.push_back(static_cast<std::uint8_t>(0x80 | doc_type.size()));
  put_text(body, doc_type);
  Bytes out = from_text("\x1A\x45\xDF\xA3");
  // The header's size is the body length in the same one-byte form, e.g. 4 + 3 + 4 = 11 for
  // "webm".
  out.push_back(static_cast<std::uint8_t>(0x80 | body.size()));
  out.insert(out.end(), body.begin(), body.end());
  put_text(out, "\x18\x53\x80\x67\x01\x00\x00\x00"sv);  // a segment follows
  return out;
}

// A ustar header block for one member, its checksum right unless `checksum_off_by`.
Bytes tar_of(std::string_view member, std::uint32_t checksum_off_by = 0) {
  // A 512-byte header followed by a zero block. Fields are ASCII octal at fixed offsets: mode at
  // 100, size at 124, type flag at 156, magic and version at 257.
  Bytes out(1024, 0);
  std::copy(member.begin(), member.end(), out.begin());
  const auto put_field = [&out](std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put_field(100, "0000644");
  put_field(124, "00000000000");
  put_field(156, "0");
  put_field(257, std::string_view("ustar\x00"
                                  "00",
                                  8));
  // While the header is summed, the checksum field counts as eight spaces.
  put_field(148, "        ");
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 512; ++i) sum += out[i];
  char field[8];
  // Six octal digits are enough: 512 bytes sum to at most 130560, which is 377000 in octal. A
  // nonzero `checksum_off_by` makes the stored sum disagree with the header.
  std::snprintf(field, sizeof field, "%06o", sum + checksum_off_by);
  put_field(148, std::string_view(field, 6));
  // This NUL follows the six digits; byte 155 keeps its space from the fill above.
  out[154] = 0;
  return out;
}

// An icon directory of `count` entries, the first a 16x16 image right after the directory.
Bytes ico_of(std::uint16_t count, std::uint8_t reserved = 0) {
  // A reserved zero, then type 1, both as two little-endian bytes, then the image count.
  Bytes out = from_text(std::string_view("\x00\x00\x01\x00", 4));
  put_le(out, count, 2);
  // One entry is written even for a count of 0, so that row differs from a valid directory only in
  // its count.
  for (std::uint16_t i = 0; i < std::max<std::uint16_t>(count, 1); ++i) {
    out.insert(out.end(), {16, 16, 0, reserved});
    put_le(out, 1, 2);   // planes
    put_le(out, 32, 2);  // bits per pixel
    // Each entry declares a 68-byte image at offset 6 + 16 * count, just past the directory: 22
    // for one image, 38 for two. Every entry points at the same image.
    put_le(out, 68, 4);
    put_le(out, 6 + 16u * count, 4);
  }
  // The image bytes themselves, all zero.
  out.resize(out.size() + 68, 0);
  return out;
}

constexpr std::string_view kContentTypes = "[Content_Types].xml";

TEST(DetectFileType, PackagesAndStructuredFormats) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string_view type;
  };
  using namespace std::string_literals;
  // 70 KiB of content, which pushes the following local header past the sniffing window in the row
  // that uses it.
  const std::string big(70 * 1024, 'x');
  const Bytes docx = zip_of({{kContentTypes.data(), "<Types/>"},
                             {"_rels/.rels", "<R/>"},
                             {"word/document.xml", "<w:document/>"}});
  // 600 bytes of text with the tar magic placed at offset 257; the row shows that the magic alone
  // does not make a tar.
  Bytes text_with_ustar = repeat("a line of text, ", '.', 600);
  std::ranges::copy(std::string_view("ustar "), text_with_ustar.begin() + 257);
  // Office files are told by a main folder (word/, xl/ or ppt/) beside a package part such as
  // [Content_Types].xml or _rels/.rels; either one alone stays zip, as does a docx stored as an
  // entry's content. The 40-byte cut ends inside the first entry's 19-byte name, which starts at
  // offset 30.
  const Row rows[] = {
      // Office Open XML by its main folder, beside a package part.
      {"docx as Word writes it", docx, "docx"},
      {"xlsx with the package parts last",
       zip_of({{"docProps/app.xml", "<P/>"},
               {"xl/workbook.xml", "<workbook/>"},
               {kContentTypes.data(), "<Types/>"}}),
       "xlsx"},
      {"pptx", zip_of({{"_rels/.rels", "<R/>"}, {"ppt/presentation.xml", "<p/>"}}), "pptx"},
      {"docx of streamed entries",
       zip_of({{kContentTypes.data(), "<Types/>", true, 8},
               {"_rels/.rels", "<R/>", true, 8},
               {"word/document.xml", "<w:document/>", true, 8}}),
       "docx"},
      {"a word folder without a package part stays zip",
       zip_of({{"word/notes.txt", "notes"}, {"word/more.txt", "more"}}), "zip"},
      {"package parts without a main folder stay zip",
       zip_of({{kContentTypes.data(), "<Types/>"}, {"docs/a.xml", "<a/>"}}), "zip"},
      {"a docx stored inside a zip is a zip",
       zip_of({{"attachments/report.docx", std::string(docx.begin(), docx.end())},
               {"readme.txt", "see the report"}}),
       "zip"},
      {"the main folder past the window stays zip",
       zip_of({{kContentTypes.data(), "<Types/>"},
               {"docProps/thumbnail.jpeg", big},
               {"word/document.xml", "<w:document/>"}}),
       "zip"},
      {"a header cut by the end", Bytes(docx.begin(), docx.begin() + 40), "zip"},

      // OpenDocument and EPUB by the first entry, "mimetype", stored.
      {"odt",
       zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", ""}}),
       "odt"},
      {"ods", zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}), "ods"},
      {"odp", zip_of({{"mimetype", "application/vnd.oasis.opendocument.presentation"}}), "odp"},
      {"epub", zip_of({{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", ""}}),
       "epub"},
      {"an OpenDocument template is a zip",
       zip_of({{"mimetype", "application/vnd.oasis.opendocument.text-template"}}), "zip"},
      {"a compressed mimetype entry is a zip",
       zip_of({{"mimetype", "application/epub+zip", false, 8}}), "zip"},
      {"mimetype not first is a zip",
       zip_of({{"a.txt", "a"}, {"mimetype", "application/epub+zip"}}), "zip"},

      // EBML by its DocType.
      {"webm", ebml_with_doc_type("webm"), "webm"},
      {"matroska", ebml_with_doc_type("matroska"), "mkv"},
      {"doc type padded with a nul", ebml_with_doc_type("webm\0"s), "webm"},
      {"another doc type", ebml_with_doc_type("mka-ish"), "bin"},
      {"ebml header cut before the doc type",
       [] {
         Bytes cut = ebml_with_doc_type("matroska");
         // Nine bytes keep the 4-byte header ID, its size byte and the 4-byte version element, so
         // the cut falls just before the DocType.
         cut.resize(9);
         return cut;
       }(),
       "bin"},

      // ISO media by the major brand.
      {"quicktime",
       raw("\x00\x00\x00\x14"
           "ftypqt  \x00\x00\x02\x00qt  "s),
       "mov"},
      {"m4a",
       raw("\x00\x00\x00\x1C"
           "ftypM4A \x00\x00\x02\x00M4A mp42isom"s),
       "m4a"},
      {"3gp",
       raw("\x00\x00\x00\x14"
           "ftyp3gp4\x00\x00\x02\x00isom"s),
       "3gp"},
      {"3gp of release 6",
       raw("\x00\x00\x00\x14"
           "ftyp3gp6\x00\x00\x02\x00isom"s),
       "3gp"},
      {"isom is mp4",
       raw("\x00\x00\x00\x20"
           "ftypisom\x00\x00\x02\x00isomiso2avc1mp41"s),
       "mp4"},
      {"heic keeps mp4",
       raw("\x00\x00\x00\x18"
           "ftypheic\x00\x00\x00\x00mif1heic"s),
       "mp4"},
      {"brand cut short",
       raw("\x00\x00\x00\x14"
           "ftypqt"s),
       "mp4"},

      // Signatures.
      {"7z", raw("7z\xBC\xAF\x27\x1C\x00\x04"s), "7z"},
      {"sqlite", raw("SQLite format 3\x00\x10\x00"s), "sqlite"},
      {"sqlite's text without its nul", raw("SQLite format 3 notes"), "txt"},
      {"tiff little-endian", raw("II*\x00\x08\x00\x00\x00"s), "tif"},
      {"tiff big-endian", raw("MM\x00*\x00\x00\x00\x08"s), "tif"},
      {"bigtiff", raw("II+\x00\x08\x00\x00\x00"s), "tif"},
      {"flac", raw("fLaC\x00\x00\x00\x22"s), "flac"},
      {"ogg", raw("OggS\x00\x02"s), "ogg"},
      {"bzip2", raw("BZh91AY&SY\x12\x34"s), "bz2"},
      {"empty bzip2 stream", raw("BZh9\x17\x72\x45\x38\x50\x90\x00\x00\x00\x00"s), "bz2"},
      {"text that begins like bzip2", raw("BZh9 is not a block"), "txt"},
      {"xz", raw("\xFD\x37zXZ\x00\x00\x04"s), "xz"},
      {"zstd", raw("\x28\xB5\x2F\xFD\x24\x00"s), "zst"},
      {"rtf", raw("{\\rtf1\\ansi\\deff0 hello}"), "rtf"},
      {"brace then rtf in capitals is json", raw("{\\RTF1}"), "json"},
      {"ico", ico_of(1), "ico"},
      {"ico of two images", ico_of(2), "ico"},
      {"ico without images", ico_of(0), "bin"},
      {"ico with a reserved byte set", ico_of(1, 7), "bin"},
      {"tar", tar_of("photos/cat.jpg"), "tar"},
      {"tar of a member named like json", tar_of("{data}.json"), "tar"},
      {"tar with a wrong checksum", tar_of("photos/cat.jpg", 1), "bin"},
      {"ustar at 257 in text is text", text_with_ustar, "txt"},

      // Markup by its doctype or root element.
      {"svg", raw("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), "svg"},
      {"svg after a declaration, a doctype and a comment",
       raw("<?xml version=\"1.0\" standalone=\"no\"?>\n"
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
           "<!-- drawn by hand -->\n<svg width=\"16\" height=\"16\">"),
       "svg"},
      {"svg after a doctype with an internal subset",
       raw("<!DOCTYPE svg [ <!ENTITY arrow \"->\"> ]>\n<svg>&arrow;</svg>"), "svg"},
      {"svg behind a byte order mark", raw("\xEF\xBB\xBF<svg width=\"1\"/>"), "svg"},
      {"svg after a comment past 256 bytes",
       concat(from_text("<!-- " + std::string(400, '-') + " -->"), from_text("<svg/>")), "svg"},
      {"a root that only starts with svg", raw("<svgfont/>"), "txt"},
      {"another xml root", raw("<?xml version=\"1.0\"?><note/>"), "xml"},
      {"html5 doctype", raw("<!DOCTYPE html>\n<html lang=\"zh\">"), "html"},
      {"lower-case doctype", raw("<!doctype html><title>t</title>"), "html"},
      {"html 4 doctype", raw("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"), "html"},
      {"xhtml after its declaration",
       raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC "
           "\"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\">\n<html>"),
       "html"},
      {"html doctype with cjk behind a bom",
       raw("\xEF\xBB\xBF<!DOCTYPE html><p>\xE6\x96\x87\xE4\xBB\xB6</p>"), "html"},
      {"a doctype of another name", raw("<!DOCTYPE note>\n<note/>"), "txt"},
      {"an unclosed comment", raw("<!-- <svg> never closed"), "txt"},
  };
  // ISO brands qt, M4A and 3gpN give mov, m4a and 3gp, while isom, heic and a brand cut short stay
  // mp4. OpenDocument and EPUB need a stored first entry named mimetype holding one of the exact
  // media types. An svg root must be exactly svg, and it is found past comments, declarations and
  // doctypes, even beyond 256 bytes.
  for (const Row& row : rows) {
    EXPECT_EQ(detect_file_type(row.bytes), row.type) << row.name;
  }
}

// The text test: well-formed UTF-8 in the first 256 bytes, control characters excepted.
TEST(DetectFileType, Utf8Text) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string_view type;
  };
  const std::string cjk = "\xE4\xBC\x9A\xE8\xAE\xAE\xE8\xAE\xB0\xE5\xBD\x95";  // four characters
  // 255 bytes, then a three-byte character that the probe's end cuts after its first byte.
  Bytes cut_after_one = repeat("", 'a', 255);
  // The character's three bytes sit at offsets 255 to 257, so the probe ends right after its lead
  // byte.
  put_text(cut_after_one, cjk);
  Bytes cut_after_two = repeat("", 'a', 254);
  // Here the lead byte is at 254, and the probe ends after the character's second byte.
  put_text(cut_after_two, cjk);
  // A character cut short by the probe or by the file's end still passes when its bytes so far
  // could start a valid character. E0 80 cannot, since E0 needs a second byte of at least A0.
  // Overlong forms, surrogates, values past U+10FFFF, and C1 controls such as U+0085 are rejected,
  // while U+00A0 is accepted. Latin-1 E9 fails because a space follows it, not a continuation
  // byte.
  const Row rows[] = {
      {"chinese", from_text(cjk + "\n" + cjk), "txt"},
      {"a four-byte character", raw("emoji \xF0\x9F\x93\x84 file"), "txt"},
      {"a character cut by the probe after one byte", cut_after_one, "txt"},
      {"a character cut by the probe after two bytes", cut_after_two, "txt"},
      {"a character cut by the end of the file", from_text("notes " + cjk.substr(0, 2)), "txt"},
      {"a cut overlong form", from_text("notes \xE0\x80"), "bin"},
      {"a lone continuation byte", raw("notes \x80 more"), "bin"},
      {"a lead byte without its continuation", raw("notes \xE6\x96 more"), "bin"},
      {"an overlong slash", raw("notes \xC0\xAF"), "bin"},
      {"a surrogate", raw("notes \xED\xA0\x80"), "bin"},
      {"past U+10FFFF", raw("notes \xF4\x90\x80\x80"), "bin"},
      {"latin-1 text", raw("caf\xE9 au lait"), "bin"},
      {"a C1 control character", raw("notes \xC2\x85 more"), "bin"},
      {"no-break space after the C1 range", raw("notes\xC2\xA0more"), "txt"},
      {"invalid utf-8 after 256 bytes", with_byte_at(repeat(cjk, 'a', 300), 290, 0xFF), "txt"},
  };
  // In the last row, the 0xFF at offset 290 lies past the 256-byte probe and is never judged.
  for (const Row& row : rows) {
    EXPECT_EQ(detect_file_type(row.bytes), row.type) << row.name;
  }
}

// What lies past the window is never read: a verdict made within it stands.
TEST(DetectFileType, ReadsNoMoreThanTheWindow) {
  // The third entry's content is a full window long, so the buffer exceeds the window while the
  // package parts and the word/ name all fall early inside it.
  const Bytes docx = zip_of({{kContentTypes.data(), "<Types/>"},
                             {"_rels/.rels", "<R/>"},
                             {"word/document.xml", std::string(kFileTypeWindow, 'w')}});
  ASSERT_GT(docx.size(), kFileTypeWindow);
  EXPECT_EQ(detect_file_type(docx), "docx");
  // Cutting the buffer to the window gives the same verdict, so bytes past the window did not
  // decide it.
  EXPECT_EQ(detect_file_type(ByteView(docx).first(kFileTypeWindow)), "docx");

  // A comment that fills the window hides the root element behind it.
  const Bytes hidden =
      concat(from_text("<!-- " + std::string(kFileTypeWindow, '-') + " -->"), from_text("<svg/>"));
  // Only the text test remains, and the comment's opening bytes are plain text.
  EXPECT_EQ(detect_file_type(hidden), "txt");
}

}  // namespace
}  // namespace sealdrop
