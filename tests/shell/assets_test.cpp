// The embedded assets: lookup order, content types, and the real page build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "lib/embedded.hpp"
#include "shell/assets.hpp"
#include "shell/origin.hpp"

namespace sealdrop::shell {
namespace {

// Only the paths matter for lookup, so the stored bytes and sizes are empty. "/about" beside
// "/about.html" lets the exact name win, and "/x/" with its trailing slash shows that only one
// slash is dropped.
constexpr EmbeddedAsset kTable[] = {
    {"/index.html", {}, 0},      {"/about", {}, 0},
    {"/about.html", {}, 0},      {"/guide.html", {}, 0},
    {"/docs/index.html", {}, 0}, {"/assets/图.png", {}, 0},
    {"/a b.txt", {}, 0},         {"/x/", {}, 0},
};

struct LookupCase {
  const char* request;
  const char* found;
};

class AssetLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, FindsTheEntryInOrder) {
  const AssetTable table(kTable);
  const EmbeddedAsset* asset = table.lookup(GetParam().request);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->path, GetParam().found) << "request " << GetParam().request;
}

// Traces: "/docs/" loses one trailing slash and reaches "/docs/index.html"; "/x//" loses one and
// finds "/x/"; a name with no entry, such as "/assets/missing-3f2a.js", falls back to
// "/index.html"; "/%2E%2E/etc/passwd" decodes to "/../etc/passwd", which has no entry either, so
// it too gets the entry document.
INSTANTIATE_TEST_SUITE_P(
    Order, AssetLookup,
    testing::Values(LookupCase{"/index.html", "/index.html"},
                    LookupCase{"index.html", "/index.html"},  // leading "/" optional
                    LookupCase{"", "/index.html"}, LookupCase{"/", "/index.html"},
                    LookupCase{"/about", "/about"},  // exact before ".html"
                    LookupCase{"/guide", "/guide.html"}, LookupCase{"/docs", "/docs/index.html"},
                    LookupCase{"/docs/", "/docs/index.html"},  // one trailing "/" dropped
                    LookupCase{"/x//", "/x/"},                 // only one
                    LookupCase{"/assets/missing-3f2a.js", "/index.html"},
                    LookupCase{"/assets/", "/index.html"},
                    LookupCase{"/assets/%E5%9B%BE.png", "/assets/图.png"},
                    LookupCase{"/a%20b.txt", "/a b.txt"},
                    LookupCase{"/%2E%2E/etc/passwd", "/index.html"}));

TEST(AssetLookup, EmptyTableFindsNothing) {
  // A default-built table has no entries, so not even the "/index.html" fallback exists and lookup
  // returns null.
  EXPECT_EQ(AssetTable().lookup("/index.html"), nullptr);
}

// Invalid UTF-8 left after decoding becomes U+FFFD (bytes EF BF BD): the cut-off "%E5%9B" gives
// two of them and the encoded surrogate three, one per byte; a "%" not followed by two hex digits
// stays as written.
TEST(PercentDecode, ReplacesInvalidUtf8AndKeepsBrokenEscapes) {
  EXPECT_EQ(percent_decode("/%E5%9B%BE"), "/图");
  EXPECT_EQ(percent_decode("/%FF.png"), "/\xEF\xBF\xBD.png");
  EXPECT_EQ(percent_decode("/%E5%9B"), "/\xEF\xBF\xBD\xEF\xBF\xBD");  // truncated sequence
  EXPECT_EQ(percent_decode("/%ED%A0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(percent_decode("/100%"), "/100%");
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
  EXPECT_EQ(percent_decode("/%41%62"), "/Ab");
}

// Extensions match in any case (".PNG"), and only the last path segment counts, so the dot in
// "/dir.v2/file" gives no type.
TEST(ContentType, FromTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-3f2a.js", "text/javascript"},  // WebKit refuses modules of other types
      {"/assets/x.mjs", "text/javascript"},
      {"/assets/index-9c1b.css", "text/css"},
      {"/icon.svg", "image/svg+xml"},
      {"/assets/banner.PNG", "image/png"},
      {"/a.jpeg", "image/jpeg"},
      {"/font.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/noextension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

// The host must be exactly localhost, so localhost.evil and localhostx are refused; embedded_url
// adds the leading slash only when the path lacks one.
TEST(EmbeddedOrigin, OnlyOurSchemeAndHost) {
  EXPECT_TRUE(is_embedded_url("sealdrop://localhost/index.html"));
  EXPECT_TRUE(is_embedded_url("sealdrop://localhost"));
  EXPECT_EQ(embedded_url("index.html"), "sealdrop://localhost/index.html");
  EXPECT_EQ(embedded_url("/index.html"), "sealdrop://localhost/index.html");
  for (const char* url : {"https://localhost/index.html", "sealdrop://localhost.evil/",
                          "sealdrop://localhostx/", "about:blank", "", "file:///index.html"})
    EXPECT_FALSE(is_embedded_url(url)) << url;
}

// The page's real build, as embedded into the executable.
TEST(RealBuild, EveryFileRoundTripsThroughBrotli) {
  namespace fs = std::filesystem;
  // The directory whose files were embedded, named at compile time.
  const fs::path dist = SEALDROP_UI_DIST;
  std::set<std::string> on_disk;
  // Each file on disk becomes "/" plus its relative path with forward slashes, the same form as
  // asset.path, so the two sets compare directly.
  for (const auto& entry : fs::recursive_directory_iterator(dist))
    if (entry.is_regular_file())
      on_disk.insert("/" + fs::relative(entry.path(), dist).generic_string());

  std::set<std::string> embedded;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    embedded.emplace(asset.path);
    // asset.path starts with "/", so substr(1) makes it relative to dist.
    std::ifstream in(dist / std::string(asset.path).substr(1), std::ios::binary);
    const std::vector<std::uint8_t> original{std::istreambuf_iterator<char>(in), {}};
    const auto unpacked = decompress(asset);
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(*unpacked, original) << asset.path;
    // The stored Brotli form may exceed the original by at most 15 bytes, so a file that does not
    // compress may grow only slightly.
    EXPECT_LT(asset.brotli.size(), original.size() + 16) << asset.path;
  }
  // Equal sets mean no file on disk was left out and no embedded path lacks a file.
  EXPECT_EQ(embedded, on_disk);
}

TEST(RealBuild, EntryDocumentAndScriptModule) {
  const AssetTable table(embedded_assets());
  const EmbeddedAsset* entry = table.lookup("/");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->path, "/index.html");
  const auto html = decompress(*entry);
  ASSERT_TRUE(html);
  const std::string text(html->begin(), html->end());
  // The entry document runs the early script, which adds the main module script it names.
  const std::string main_mark = "data-main=\"";
  // The main script is the text between data-main=" and the next quote; for example,
  // data-main="/assets/main.js" gives "/assets/main.js".
  const std::size_t named = text.find(main_mark);
  ASSERT_NE(named, std::string::npos);
  const std::string main_script =
      text.substr(named + main_mark.size(),
                  text.find('"', named + main_mark.size()) - (named + main_mark.size()));

  // Every script is served as a script; the entry document loads one of them and names the
  // main module, which is embedded too.
  bool entry_script_linked = false;
  bool main_script_embedded = false;
  for (const EmbeddedAsset& asset : embedded_assets())
    if (asset.path.ends_with(".js")) {
      EXPECT_EQ(content_type_for(asset.path), "text/javascript") << asset.path;
      // The link is found by a plain substring search of the entry document for the script's path,
      // and only for scripts under /assets/.
      if (asset.path.starts_with("/assets/") && text.find(asset.path) != std::string::npos)
        entry_script_linked = true;
      main_script_embedded = main_script_embedded || asset.path == main_script;
    }
  EXPECT_TRUE(entry_script_linked);
  EXPECT_TRUE(main_script_embedded) << main_script;
}

TEST(Decompress, DamagedBytesFail) {
  const std::uint8_t garbage[] = {0xff, 0x00, 0x13, 0x37};
  // Bytes that do not decompress must make decompress return an error rather than data.
  const EmbeddedAsset asset{"/x", garbage, 10};
  EXPECT_FALSE(decompress(asset));
}

}  // namespace
}  // namespace sealdrop::shell
