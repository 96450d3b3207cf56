/*
 * Builds the JSON object that a check answers to the page from an Update and its resource id,
 * writing an absent date or body as null.
 */
#include "shell/updater/update.h"

namespace tallowick::shell::updater {

nlohmann::json update_metadata_json(const Update& update, Rid rid) {
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  };
  nlohmann::json metadata = nlohmann::json::object();
  metadata["rid"] = rid;
  metadata["currentVersion"] = update.current_version;
  metadata["version"] = update.version;
  metadata["date"] = text_or_null(update.date);
  metadata["body"] = text_or_null(update.body);
  // The whole metadata document goes along unchanged.
  metadata["rawJson"] = update.raw_json;
  return metadata;
}

}  // namespace tallowick::shell::updater
