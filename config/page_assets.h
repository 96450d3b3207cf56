#pragma once
// The asset provider over the embedded page files.

#include "config/asset_table.h"
#include "shell/core/asset_provider.h"

namespace tallowick::config {

// The table of the page that the build embedded.
AssetTable embedded_page();

class PageAssets final : public shell::AssetProvider {
 public:
  explicit PageAssets(AssetTable table) : table_(table) {}

  void on_start() override {}
  // Exact lookup; decompresses anew on every call through 4,096-byte
  // buffers; nothing for an unknown path or a damaged stream.
  std::optional<std::vector<std::uint8_t>> fetch_asset(std::string_view path) const override;
  std::vector<shell::AssetEntry> list_assets() const override;
  std::vector<shell::PolicyHash> policy_hashes_for(std::string_view html_path) const override;

 private:
  AssetTable table_;
};

}  // namespace tallowick::config
