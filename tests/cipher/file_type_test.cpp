#include "utils/file_type.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "bytes_util.hpp"

namespace sealdrop {
namespace {

using test::from_text;

Bytes raw(std::string_view bytes) {
  return from_text(bytes);
}

Bytes repeat(std::string_view head, char fill, std::size_t total) {
  Bytes out = from_text(head);
  out.resize(total, static_cast<std::uint8_t>(fill));
  return out;
}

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
  const Bytes text256 = repeat("plain text ", 'a', 256);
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
      {"riff wave is avi too", raw("RIFF\x24\x00\x00\x00WAVEfmt "s), "avi"},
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
      {"doctype", raw("<!DOCTYPE html>\n<html>"), "txt"},
      {"json array", raw("[1, 2, 3]"), "txt"},
      {"json after white space", raw(" {\"a\": 1}"), "txt"},
      {"json after a line feed", raw("\n{\"a\": 1}"), "txt"},
      {"B then lower m", raw("Bmore text"), "txt"},

      // The text test.
      {"ascii with tab cr lf", raw("a\tb\r\nc\n"), "txt"},
      {"utf-8 accents without bom", raw("caf\xC3\xA9 au lait"), "bin"},
      {"cjk without bom", raw("notes: \xE6\x96\x87\xE4\xBB\xB6"), "bin"},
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
  for (const Row& row : rows) {
    EXPECT_EQ(detect_file_type(row.bytes), row.type) << row.name;
  }
}

}  // namespace
}  // namespace sealdrop
