/*
 * Serves page files from an AssetProvider. decode_request_path percent-decodes the raw path, and
 * serve_asset tries a fixed list of table keys for it. media_type_for then names the content type
 * of the key that answered.
 */
#include "shell/window/asset_request.h"

#include <array>
#include <utility>

namespace tallowick::shell {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Table keys always start with "/".
std::string key_for(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return "/" + std::string(path);
}

}  // namespace

std::string media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last dot of the last segment counts: "a.tar.gz" gives ".gz", which is unknown, and
  // "dir.v2/readme" has no extension.
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const auto ext = name.substr(dot);
    for (const auto& [known, type] : kTypes) {
      if (ext.size() == known.size() &&
          std::equal(ext.begin(), ext.end(), known.begin(), [](char a, char b) {
            // Only the request side is lowered, so the table's entries must stay lowercase; ".PNG"
            // matches ".png".
            return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
          })) {
        return std::string(type);
      }
    }
  }
  return "application/octet-stream";
}

std::string decode_request_path(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An escape needs two characters after the "%", so a "%" in either of the last two places is
    // copied as it is.
    const int hi = raw[i] == '%' && i + 2 < raw.size() ? hex_digit(raw[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit(raw[i + 2]) : -1;
    // "%00" stays as three characters. "%zz" keeps its "%" and goes on with the first "z".
    if (lo < 0 || (hi == 0 && lo == 0)) {
      out += raw[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

Expected<ServedAsset> serve_asset(const AssetProvider& assets, std::string_view request_path) {
  std::string path(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  // For "docs/" the keys tried are "/docs", "/docs.html", "/docs/index.html", then "/index.html".
  // An unknown path therefore gets the index page whenever the table has one.
  for (const auto& candidate : {key_for(path), key_for(path + ".html"),
                                key_for(path + "/index.html"), key_for("index.html")}) {
    if (auto bytes = assets.fetch_asset(candidate)) {
      return ServedAsset{candidate, media_type_for(candidate), std::move(*bytes)};
    }
  }
  return fail("asset not found: " + path);
}

}  // namespace tallowick::shell
