/*
 * Checks the updater's JSON settings and reads them into UpdaterSettings. It fails with the first
 * problem found and ignores any key other than endpoints and pubkey.
 */
#include "shell/updater/updater_settings.h"

#include "shell/updater/endpoint.h"

namespace tallowick::shell::updater {

Expected<UpdaterSettings> parse_updater_settings(const nlohmann::json& settings) {
  if (!settings.is_object()) return fail("invalid updater settings: expected an object");

  const auto endpoints = settings.find("endpoints");
  if (endpoints == settings.end()) return fail("invalid updater settings: missing `endpoints`");
  if (!endpoints->is_array())
    return fail("invalid updater settings: `endpoints` must be a list of texts");

  UpdaterSettings result;
  // Endpoints keep their order. An empty list passes, and one bad entry fails the whole read
  // rather than being skipped.
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string())
      return fail("invalid updater settings: `endpoints` must be a list of texts");
    auto text = endpoint.get<std::string>();
    if (!is_https_url(text))
      return fail("invalid updater settings: endpoint is not an https address: " + text);
    result.endpoints.push_back(std::move(text));
  }

  const auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end()) return fail("invalid updater settings: missing `pubkey`");
  if (!pubkey->is_string()) return fail("invalid updater settings: `pubkey` must be a text");
  // Only the type is checked here; the key text is stored as given.
  result.pubkey = pubkey->get<std::string>();
  return result;
}

}  // namespace tallowick::shell::updater
