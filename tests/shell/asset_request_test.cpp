/*
 * Checks how serve_asset maps a request path onto an asset provider, how media_type_for picks a
 * type from the extension, and how decode_request_path handles percent escapes. An in-memory
 * provider supplies the files. The cases show the fallback order: the exact file, then ".html"
 * added, then the directory's "index.html", and finally "/index.html" for any unknown path. They
 * also show that the served path, not the requested one, decides the media type, and that
 * malformed escapes pass through unchanged and end at the document.
 */
#include "shell/window/asset_request.h"

#include <gtest/gtest.h>

#include <map>

namespace tallowick::shell {
namespace {

// In-memory provider. Only fetch_asset matters here; listing and policy hashes answer empty. The
// transparent comparator std::less<> lets find take a string_view directly.
class MapAssets final : public AssetProvider {
 public:
  explicit MapAssets(std::map<std::string, std::string, std::less<>> files)
      : files_(std::move(files)) {}
  void on_start() override {}
  std::optional<std::vector<std::uint8_t>> fetch_asset(std::string_view path) const override {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  std::vector<AssetEntry> list_assets() const override { return {}; }
  std::vector<PolicyHash> policy_hashes_for(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

TEST(ServeAsset, FallbacksEndAtTheDocument) {
  const MapAssets assets({{"/index.html", "doc"},
                          {"/assets/index-x.js", "js"},
                          {"/about.html", "about"},
                          {"/guide/index.html", "guide"}});
  // "/about" gets ".html" added, and "/guide" or "/guide/" finds "/guide/index.html". Lookup is
  // case-sensitive, so "/ASSETS/INDEX-X.JS" finds nothing and falls back to the document.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-x.js", "/assets/index-x.js"},
      {"/about", "/about.html"},
      {"/guide/", "/guide/index.html"},
      {"/guide", "/guide/index.html"},
      {"/no/such/thing", "/index.html"},
      {"/ASSETS/INDEX-X.JS", "/index.html"},
  };
  for (const auto& [request, answered] : cases) {
    auto served = serve_asset(assets, request);
    ASSERT_TRUE(served) << request;
    EXPECT_EQ(served->path, answered) << request;
  }
  EXPECT_EQ(serve_asset(assets, "/assets/index-x.js")->media_type, "text/javascript");
  // "/nothing" is served as "/index.html", so its type is text/html.
  EXPECT_EQ(serve_asset(assets, "/nothing")->media_type, "text/html");
}

// Without "/index.html" there is nothing to fall back to. The error names the path with its
// trailing slash dropped: "/missing/" becomes "/missing".
TEST(ServeAsset, WithoutADocumentUnknownPathsFail) {
  const MapAssets assets(std::map<std::string, std::string, std::less<>>{{"/app.js", "js"}});
  auto served = serve_asset(assets, "/missing/");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error(), "asset not found: /missing");
}

TEST(MediaTypes, ByExtension) {
  // The extension match ignores case (".CSS"), and only the last path segment counts, so
  // "/dir.js/file" has no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/a/b.CSS", "text/css"},
      {"/x.mjs", "text/javascript"},
      {"/x.svg", "image/svg+xml"},
      {"/f.woff2", "font/woff2"},
      {"/m.json", "application/json"},
      {"/noext", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(media_type_for(path), type) << path;
}

TEST(RequestPaths, PercentDecoding) {
  // "%C3%A9" decodes to its two raw bytes, with no check of their encoding.
  EXPECT_EQ(decode_request_path("/a%20b/%C3%A9.js"), "/a b/\xC3\xA9.js");
  // Malformed escapes and an encoded NUL are kept as written, and such a
  // path shows the document like any other unknown path.
  const MapAssets assets(std::map<std::string, std::string, std::less<>>{{"/index.html", "doc"}});
  for (const char* odd : {"/a%2", "/a%", "/a%zz", "/a%z1", "/a%00b"}) {
    EXPECT_EQ(decode_request_path(odd), odd);
    auto served = serve_asset(assets, decode_request_path(odd));
    ASSERT_TRUE(served) << odd;
    EXPECT_EQ(served->path, "/index.html") << odd;
  }
  // Decoding is a single pass: "%25zz" becomes "%zz" and is not decoded again.
  EXPECT_EQ(decode_request_path("/%25zz"), "/%zz");
}

}  // namespace
}  // namespace tallowick::shell
