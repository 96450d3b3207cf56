/*
 * Tries each configured endpoint in turn and stops at the first that answers with a 2xx status. A
 * 204 means no update; any other 2xx body goes to the metadata parser, whose result, failure
 * included, is returned as is. Other failures move on to the next endpoint, and only the last
 * error is kept.
 */
#include "shell/updater/check.h"

#include <string>

#include "shell/updater/endpoint.h"
#include "shell/updater/update_metadata.h"

namespace tallowick::shell::updater {

Expected<std::optional<Update>> check(const UpdaterSettings& settings,
                                      std::string_view current_version, const TlsTrust& trust,
                                      std::stop_token stop) {
  // This is returned only when the endpoint list is empty, because each pass through the loop
  // either returns or overwrites it.
  std::string last_error = "no update endpoints configured";
  for (const auto& endpoint : settings.endpoints) {
    auto url = build_endpoint(endpoint, current_version);
    if (!url) {
      last_error = std::move(url).error();
      continue;
    }

    std::string body;
    HttpsHandlers handlers;
    handlers.on_data = [&body](std::span<const std::uint8_t> chunk) {
      body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
      return true;
    };
    const auto status = https_get(*url, "application/json", kCheckLimits, trust, handlers, stop);
    if (!status) {
      last_error = "failed to fetch " + *url + ": " + status.error();
      // Once stop is requested, no further endpoints are tried.
      if (stop.stop_requested()) break;
      continue;
    }
    if (*status == 204) return std::optional<Update>{};
    if (*status >= 200 && *status < 300) return parse_update_metadata(body, current_version);
    last_error = "failed to fetch " + *url + ": HTTP status " + std::to_string(*status);
  }
  return fail(last_error);
}

}  // namespace tallowick::shell::updater
