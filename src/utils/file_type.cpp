#include "utils/file_type.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sealdrop {
namespace {

// True when `bytes` holds `signature` at `offset` (the caller ensures length).
bool has_at(ByteView bytes, std::size_t offset, std::string_view signature) {
  return std::equal(signature.begin(), signature.end(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

bool is_text_byte(std::uint8_t b) {
  return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E);
}

constexpr std::size_t kTextProbe = 256;

}  // namespace

std::string_view detect_file_type(ByteView b) {
  if (b.size() < 4) return "bin";
  // Every signature below fits in the first four bytes, except the two that
  // also look at bytes 4..11 and check the length first.
  switch (b[0]) {
    case 0x89:
      if (has_at(b, 1, "PNG")) return "png";
      break;
    case 0xFF:
      if (b[1] == 0xD8 && b[2] == 0xFF) return "jpg";
      if (b[1] == 0xFB) return "mp3";
      if (b[1] == 0xFE) return "txt";  // UTF-16 LE byte order mark
      break;
    case 0x49:
      if (has_at(b, 1, "D3")) return "mp3";
      break;
    case 0xEF:
      if (b[1] == 0xBB && b[2] == 0xBF) return "txt";  // UTF-8 byte order mark
      break;
    case 0xFE:
      if (b[1] == 0xFF) return "txt";  // UTF-16 BE byte order mark
      break;
    case 0x47:
      if (has_at(b, 1, "IF8")) return "gif";
      break;
    case 0x42:
      if (b[1] == 0x4D) return "bmp";
      break;
    case 0x52:
      if (has_at(b, 1, "IFF")) return b.size() >= 12 && has_at(b, 8, "WEBP") ? "webp" : "avi";
      if (has_at(b, 1, "ar!")) return "rar";
      break;
    case 0x25:
      if (has_at(b, 1, "PDF")) return "pdf";
      break;
    case 0x50:
      if (has_at(b, 1, "K\x03\x04")) return "zip";
      break;
    case 0x1F:
      if (b[1] == 0x8B) return "gz";
      break;
    case 0x00:
      // A box header of an ISO media file; anything else this close to zero is binary.
      if (b[1] == 0x00 && b[2] == 0x00)
        return b.size() >= 8 && has_at(b, 4, "ftyp") ? "mp4" : "bin";
      break;
    case 0x7B:
      return "json";
    case 0x3C:
      if (b[1] == 0x3F) return "xml";
      if (b[1] == 0x48) return "html";
      break;
    default:
      break;
  }
  const ByteView probe = b.first(std::min(b.size(), kTextProbe));
  return std::all_of(probe.begin(), probe.end(), is_text_byte) ? "txt" : "bin";
}

}  // namespace sealdrop
