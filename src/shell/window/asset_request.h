#pragma once
// Answering a request of the app-local origin from the embedded page files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "shell/core/asset_provider.h"

namespace tallowick::shell {

struct ServedAsset {
  std::string path;        // the table path that answered
  std::string media_type;  // e.g. "text/javascript"
  std::vector<std::uint8_t> bytes;
};

// Media type of a file, from its extension.
std::string media_type_for(std::string_view path);

// The request path as sent, percent-decoded. A malformed escape and an
// encoded NUL stay as written: such a path names no file, so the fallbacks
// of `serve_asset` answer it like any other unknown path.
std::string decode_request_path(std::string_view raw);

// Looks a request path up with the fallbacks of the origin: one trailing "/"
// dropped, "index.html" for an empty path, then the path itself, the path
// with ".html", the path with "/index.html", and "index.html". Fails with
// "asset not found: " + path when nothing answers.
Expected<ServedAsset> serve_asset(const AssetProvider& assets, std::string_view request_path);

}  // namespace tallowick::shell
