#pragma once
// The embedded page files as the build step writes them: constant data,
// viewed in place.

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/core/asset_provider.h"

namespace tallowick::config {

// The hashes of the inline scripts and styles of one HTML page.
struct PageHashes {
  std::string_view path;
  std::span<const shell::PolicyHash> hashes;
};

struct AssetTable {
  std::span<const shell::AssetEntry> files;          // "/index.html", stylesheet, script
  std::span<const shell::PolicyHash> script_hashes;  // hold for every HTML page
  std::span<const PageHashes> page_hashes;           // empty: no inline script or style
};

}  // namespace tallowick::config
