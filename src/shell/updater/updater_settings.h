#pragma once
// The updater plugin's settings, read from its entry of the plugin settings.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/expected.h"

namespace tallowick::shell::updater {

struct UpdaterSettings {
  // Address templates of the update service, tried in order; each may hold
  // {{target}}, {{arch}} and {{current_version}}.
  std::vector<std::string> endpoints;
  // Base64 of the minisign public key text that every update must be signed with.
  std::string pubkey;
};

// Reads the settings object ({"endpoints": [...], "pubkey": "..."}). Other keys
// are ignored. Every endpoint must be an https address.
Expected<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings);

}  // namespace tallowick::shell::updater
