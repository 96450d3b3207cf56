#pragma once
// The update check: ask the update service whether a newer version exists.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include "platform/expected.h"
#include "shell/updater/https_get.h"
#include "shell/updater/update.h"
#include "shell/updater/updater_settings.h"

namespace tallowick::shell::updater {

// Limits of one metadata request.
inline constexpr HttpsLimits kCheckLimits{
    .connect_timeout = std::chrono::seconds(30),
    .total_timeout = std::chrono::seconds(120),
    .stall_timeout = std::chrono::seconds(60),
    .max_bytes = std::uint64_t{1024} * 1024,
};

// Fetches the endpoints in order until one answers. HTTP 204 means no update;
// a success answer is read as update metadata. A failing endpoint (transport
// error or other status) makes the next one be tried; if all fail, the last
// failure is the answer ("failed to fetch <url>: ..."). A stop request on
// `stop` ends it at once with a failure. Blocks; run it off the main thread.
Expected<std::optional<Update>> check(const UpdaterSettings& settings,
                                      std::string_view current_version, const TlsTrust& trust = {},
                                      std::stop_token stop = {});

}  // namespace tallowick::shell::updater
