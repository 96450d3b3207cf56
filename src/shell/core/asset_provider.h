#pragma once
// The provider of the embedded page files, as the shell reaches it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tallowick::shell {

// One stored file: its request path ("/index.html") and its stored
// (compressed) bytes, borrowed from the constant table.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> content;
};

enum class PolicyKind { script, style };

// A content-security source expression: "'sha256-" + Base64 digest + "'".
struct PolicyHash {
  PolicyKind kind = PolicyKind::script;
  std::string_view value;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // Called once when the shell starts.
  virtual void on_start() = 0;
  // The decompressed bytes of the file with exactly this path, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> fetch_asset(std::string_view path) const = 0;
  // Every stored file in table order, content as stored.
  virtual std::vector<AssetEntry> list_assets() const = 0;
  // The hashes that hold for the given HTML page.
  virtual std::vector<PolicyHash> policy_hashes_for(std::string_view html_path) const = 0;
};

}  // namespace tallowick::shell
