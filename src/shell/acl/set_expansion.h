#pragma once
// Expansion of a permission set into the command keys it allows.

#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "shell/acl/acl_types.h"

namespace tallowick::shell::acl {

// The plugin name behind a manifest name: "core:app" -> "app",
// "updater" -> "updater".
std::string_view plugin_of_manifest(std::string_view manifest);

// The command key of a plugin command: "plugin:" + plugin + "|" + command.
std::string command_key(std::string_view plugin, std::string_view command);

// Expands the set named by its qualified identifier ("core:default",
// "updater:default", "core:app:default"): the allowed commands of each member
// permission as command keys, and each member set expanded in turn, in stored
// order. A command reached twice appears twice. Fails for a name that no
// manifest holds and for a set that contains itself.
Expected<std::vector<std::string>> expand_set(const ManifestTable& manifests,
                                              std::string_view qualified_set);

}  // namespace tallowick::shell::acl
