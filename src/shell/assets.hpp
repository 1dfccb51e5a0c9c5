// The page's files built into the executable, and how a request path finds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sealdrop::shell {

// One file of the page, stored Brotli-compressed. `path` starts with "/".
struct EmbeddedAsset {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // decompressed
};

// Percent-decodes a URL path; bytes that do not form valid UTF-8 become U+FFFD.
std::string percent_decode(std::string_view path);

// The content type served for a path, from its extension.
std::string_view content_type_for(std::string_view path);

// Decompresses an asset; fails only if the stored bytes are damaged.
std::expected<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedAsset& asset);

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

  // The asset a request path names: one trailing "/" dropped, percent-decoded, then the
  // path itself, with ".html", followed by "/index.html", and finally the entry document.
  // Null only when the table has no entry document either.
  const EmbeddedAsset* lookup(std::string_view request_path) const;

  std::span<const EmbeddedAsset> entries() const { return assets_; }

 private:
  const EmbeddedAsset* find(std::string_view path) const;
  std::span<const EmbeddedAsset> assets_;
};

}  // namespace sealdrop::shell
