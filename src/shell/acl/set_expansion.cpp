/*
 * Expands a permission set, or a single permission, into command keys by walking members
 * depth-first. Expander keeps the output keys and a stack of the sets currently open. A name that
 * nests a set into itself fails, while a set reached twice side by side is expanded twice.
 */
#include "shell/acl/set_expansion.h"

#include <algorithm>
#include <utility>

namespace tallowick::shell::acl {
namespace {

constexpr std::string_view kBuiltinPrefix = "core:";
constexpr std::string_view kDefaultSet = "default";

struct Expander {
  const ManifestTable& manifests;
  std::vector<std::string> keys;
  // These entries are qualified as "manifest:local" and are pushed and popped around each set's
  // members.
  std::vector<std::string> open_sets;  // sets being expanded, to catch cycles

  // `name` is a qualified identifier, or a plain one of manifest `home`.
  Expected<void> member(std::string_view home, std::string_view name) {
    std::string_view manifest_name = home;
    std::string_view local = name;
    // The split is at the last colon, so "core:app:default" names manifest "core:app" and local
    // "default". A name without a colon stays in home.
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
      manifest_name = name.substr(0, colon);
      local = name.substr(colon + 1);
    }
    const auto manifest = manifests.find(std::string(manifest_name));
    if (manifest == manifests.end()) {
      return fail("unknown permission manifest \"" + std::string(manifest_name) + "\"");
    }
    const PermissionManifest& m = manifest->second;
    // A permission is tried before a set of the same name. Only its allow_commands are collected;
    // "core:app" with "quit" gives "plugin:app|quit".
    if (const auto permission = m.permissions.find(std::string(local));
        permission != m.permissions.end()) {
      for (const std::string& command : permission->second.allow_commands) {
        keys.push_back(command_key(plugin_of_manifest(manifest_name), command));
      }
      return {};
    }
    const PermissionSet* set = nullptr;
    // If the manifest has no default set, "default" is looked up among the named sets instead.
    if (local == kDefaultSet && m.default_set) {
      set = &*m.default_set;
    } else if (const auto named = m.sets.find(std::string(local)); named != m.sets.end()) {
      set = &named->second;
    }
    if (set == nullptr) {
      return fail("unknown permission or set \"" + std::string(name) + "\" in manifest \"" +
                  std::string(home) + "\"");
    }
    std::string qualified = std::string(manifest_name) + ":" + std::string(local);
    if (std::find(open_sets.begin(), open_sets.end(), qualified) != open_sets.end()) {
      return fail("permission set \"" + qualified + "\" contains itself");
    }
    open_sets.push_back(std::move(qualified));
    // Plain member names resolve in the set's own manifest, not in the caller's.
    for (const std::string& inner : set->members) {
      if (auto done = member(manifest_name, inner); !done) {
        return done;
      }
    }
    // This pop is skipped on failure, which is harmless because the expander is thrown away then.
    open_sets.pop_back();
    return {};
  }
};

}  // namespace

std::string_view plugin_of_manifest(std::string_view manifest) {
  // Only the prefix "core:" is removed, so "core" itself stays "core". The returned view points
  // into the argument.
  if (manifest.starts_with(kBuiltinPrefix)) {
    manifest.remove_prefix(kBuiltinPrefix.size());
  }
  return manifest;
}

std::string command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key.append(plugin);
  key.push_back('|');
  key.append(command);
  return key;
}

Expected<std::vector<std::string>> expand_set(const ManifestTable& manifests,
                                              std::string_view qualified_set) {
  const auto colon = qualified_set.rfind(':');
  if (colon == std::string_view::npos) {
    return fail("\"" + std::string(qualified_set) + "\" is not a qualified set identifier");
  }
  Expander expander{manifests, {}, {}};
  // Here home only shapes error messages, since member splits the name again.
  if (auto done = expander.member(qualified_set.substr(0, colon), qualified_set); !done) {
    return fail(std::move(done).error());
  }
  return std::move(expander.keys);
}

}  // namespace tallowick::shell::acl
