#pragma once
// An available update, as a check found it.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tallowick::shell::updater {

// Resource id under which a pending update is handed to the page.
using Rid = std::uint32_t;

struct Update {
  std::string current_version;      // the running version the check compared against
  std::string version;              // the newer version, without a leading "v"
  std::optional<std::string> date;  // `pub_date` of the metadata, as given
  std::optional<std::string> body;  // `notes` of the metadata
  std::string download_url;         // https address of the update file
  std::string signature;            // Base64 of the minisign signature text
  nlohmann::json raw_json;          // the whole metadata document
};

// What the page receives from a check:
// {"rid", "currentVersion", "version", "date", "body", "rawJson"}; a missing
// date or body is null.
nlohmann::json update_metadata_json(const Update& update, Rid rid);

}  // namespace tallowick::shell::updater
