#pragma once
// The records of the page's permission data: the plugins' permission
// manifests, and the resolved grants that the command authority applies.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tallowick::shell::acl {

// Platforms a permission may be limited to.
enum class Platform { kLinux, kMacos, kWindows, kAndroid, kIos };

// One permission of a plugin: the commands it allows and the ones it denies.
struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::optional<std::vector<nlohmann::json>> allow_scope;
  std::optional<std::vector<nlohmann::json>> deny_scope;
  std::optional<std::vector<Platform>> platforms;
  std::optional<std::uint64_t> permission_version;  // positive when present

  bool operator==(const Permission&) const = default;
};

// A named list of permissions (or, in the "core" manifest, of qualified sets
// of other manifests), in stored order.
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  bool operator==(const PermissionSet&) const = default;
};

// Everything one plugin declares about its commands.
struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;  // identifier -> permission
  std::map<std::string, PermissionSet> sets;      // named sets besides the default
  std::optional<nlohmann::json> scope_schema;

  bool operator==(const PermissionManifest&) const = default;
};

// Manifest name ("core", "core:app", "updater", ...) -> manifest.
using ManifestTable = std::map<std::string, PermissionManifest>;

// Where a calling page must have been loaded from.
struct LocalPages {
  bool operator==(const LocalPages&) const = default;
};
struct RemoteOrigin {
  std::vector<std::string> url_patterns;
  bool operator==(const RemoteOrigin&) const = default;
};
using GrantOrigin = std::variant<LocalPages, RemoteOrigin>;

// One grant of a command to a set of windows / web views.
struct CommandGrant {
  GrantOrigin origin = LocalPages{};
  std::vector<std::string> window_patterns;   // glob patterns over window labels
  std::vector<std::string> webview_patterns;  // glob patterns over web-view labels
  std::optional<std::uint64_t> scope_ref;     // key into the command scope table

  bool operator==(const CommandGrant&) const = default;
};

// Command key ("plugin:updater|check") -> its grants, in byte-wise key order.
using GrantTable = std::map<std::string, std::vector<CommandGrant>>;

// The scope values a command sees.
struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;

  bool operator==(const ScopeValues&) const = default;
};

// The permission set as the shell applies it.
struct ResolvedPermissions {
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;  // by CommandGrant::scope_ref
  std::map<std::string, ScopeValues> global_scopes;     // by plugin name

  bool operator==(const ResolvedPermissions&) const = default;
};

}  // namespace tallowick::shell::acl
