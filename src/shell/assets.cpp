/*
 * Resolves request paths to embedded, brotli-compressed assets and gives their content type. A
 * request path is percent-decoded into valid UTF-8 and looked up under a few candidate names, with
 * the index page as last resort. The chosen asset is decompressed into a buffer of its recorded
 * size.
 */
#include "shell/assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace sealdrop::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0 if it is not one.
std::size_t utf8_sequence_length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Besides the lead byte's range, the second byte is narrowed for some leads: E0 needs A0 to BF,
  // ED needs 80 to 9F, F0 needs 90 to BF and F4 needs 80 to 8F.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input, or with any later byte outside 80 to BF, is
  // invalid.
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string percent_decode(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Only a '%' followed by two hex digits decodes: "%2Fx" gives "/x", while "%2" at the end or
    // "%zz" stays as typed.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = hex_value(path[i + 1]);
      const int low = hex_value(path[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(path[i]);
  }

  std::string text;
  text.reserve(bytes.size());
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t length = utf8_sequence_length(rest);
    // Each byte that starts no valid sequence becomes one U+FFFD, so a lone "%FF" decodes to the
    // replacement character rather than a raw byte.
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      rest.remove_prefix(1);
    } else {
      text += rest.substr(0, length);
      rest.remove_prefix(length);
    }
  }
  return text;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> types{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A last component without a dot, such as "LICENSE", is octet-stream; otherwise the extension is
  // the part after its last dot, lowercased, so "logo.PNG" is image/png and "a.tar.gz" looks up
  // only "gz".
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (const auto& [ext, type] : types)
    if (ext == extension) return type;
  return "application/octet-stream";
}

std::expected<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedAsset& asset) {
  std::vector<std::uint8_t> out(asset.size);
  std::size_t out_size = out.size();
  const auto result =
      BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size, out.data());
  // The buffer holds exactly the recorded size; a stream that fails, or decodes to a different
  // length, is reported as damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size)
    return std::unexpected("embedded asset " + std::string(asset.path) + " is damaged");
  return out;
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  const auto it = std::ranges::find(assets_, path, &EmbeddedAsset::path);
  return it == assets_.end() ? nullptr : &*it;
}

const EmbeddedAsset* AssetTable::lookup(std::string_view request_path) const {
  // One trailing slash is dropped and an empty path becomes the index, so "/" and "" both end at
  // "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  if (!path.starts_with('/')) path.insert(0, 1, '/');

  // "/docs/" tries "/docs", "/docs.html" and "/docs/index.html" in that order; a path matching
  // none is answered with "/index.html", and with null only if that is missing as well.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
    if (const EmbeddedAsset* asset = find(candidate)) return asset;
  return find("/index.html");
}

}  // namespace sealdrop::shell
