/*
 * Installs an update in two steps. install_update checks the minisign signature over the bytes
 * before it replaces the executable. download_and_install fetches the file first and filters
 * progress, so Finished is sent only after a successful install.
 */
#include "shell/updater/updater.h"

namespace tallowick::shell::updater {

Expected<void> install_update(const Update& update, const MinisignPublicKey& key,
                              std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& target) {
  if (auto verified = verify_update_signature(key, update.signature, bytes); !verified)
    return verified;
  return replace_executable(target, bytes);
}

Expected<void> download_and_install(const Update& update, const MinisignPublicKey& key,
                                    const std::filesystem::path& target,
                                    const ProgressCallback& on_progress, const TlsTrust& trust,
                                    const HttpsLimits& limits, std::stop_token stop) {
  // Hold Finished back until the update is installed: the page restarts on it.
  const ProgressCallback forward = [&](const DownloadEvent& event) {
    // Drops the download's own Finished event and passes Started and Progress through; an empty
    // on_progress gets nothing.
    if (on_progress && !std::holds_alternative<DownloadFinished>(event)) on_progress(event);
  };
  const auto bytes = download(update, forward, trust, limits, stop);
  if (!bytes) return fail(bytes.error());
  // Checked after the download, so a stop that arrives during it still prevents the install even
  // when the bytes are complete.
  if (stop.stop_requested()) return fail("the update was not installed: the program is ending");
  if (auto installed = install_update(update, key, *bytes, target); !installed) return installed;
  if (on_progress) on_progress(DownloadFinished{});
  return {};
}

}  // namespace tallowick::shell::updater
