#pragma once
// Fetching an update's file.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "platform/expected.h"
#include "shell/updater/download_event.h"
#include "shell/updater/https_get.h"
#include "shell/updater/update.h"

namespace tallowick::shell::updater {

// Limits of one update download: no limit on the whole, but a stalled
// transfer is given up.
inline constexpr HttpsLimits kDownloadLimits{
    .connect_timeout = std::chrono::seconds(30),
    .total_timeout = std::chrono::seconds(0),
    .stall_timeout = std::chrono::seconds(60),
    .max_bytes = 512ull * 1024 * 1024,
};

// Downloads the update's file into memory, reporting Started, Progress per
// received piece and, once the whole file is in, Finished. On failure no
// Finished is reported and the answer is "failed to download <url>: ...".
// The file is not checked here; see verify_update_signature. A stop request
// on `stop` ends it at once with a failure. Blocks; run it off the main
// thread.
Expected<std::vector<std::uint8_t>> download(const Update& update,
                                             const ProgressCallback& on_progress,
                                             const TlsTrust& trust = {},
                                             const HttpsLimits& limits = kDownloadLimits,
                                             std::stop_token stop = {});

}  // namespace tallowick::shell::updater
