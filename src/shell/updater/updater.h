#pragma once
// The update plugin's operations, free of any window toolkit: plain values in,
// errors as texts out. Every call that touches the network blocks; the plugin
// runs them off the main thread.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>

#include "platform/expected.h"
#include "shell/updater/check.h"
#include "shell/updater/download.h"
#include "shell/updater/download_event.h"
#include "shell/updater/https_get.h"
#include "shell/updater/install.h"
#include "shell/updater/minisign.h"
#include "shell/updater/update.h"
#include "shell/updater/updater_settings.h"

namespace tallowick::shell::updater {

// Verifies `bytes` against the update's signature and `key` (the `pubkey`
// setting), then puts them in place of `target`. Nothing is written unless
// the signature holds.
Expected<void> install_update(const Update& update, const MinisignPublicKey& key,
                              std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& target);

// Downloads, verifies and installs, in that order. Started and Progress are
// reported while the file arrives; Finished only once the verified update is
// in place, since the page restarts the program on it. A download,
// verification or install failure reports no Finished and is the answer. Once
// `stop` is requested nothing is installed, even a download already complete.
Expected<void> download_and_install(const Update& update, const MinisignPublicKey& key,
                                    const std::filesystem::path& target,
                                    const ProgressCallback& on_progress, const TlsTrust& trust = {},
                                    const HttpsLimits& limits = kDownloadLimits,
                                    std::stop_token stop = {});

}  // namespace tallowick::shell::updater
