#include "shell/updater/updater.h"

namespace tallowick::shell::updater {

Expected<void> install_update(const Update& update, std::string_view pubkey,
                              std::span<const std::uint8_t> bytes,
                              const std::filesystem::path& target) {
  if (auto verified = verify_update_signature(pubkey, update.signature, bytes); !verified)
    return verified;
  return replace_executable(target, bytes);
}

Expected<void> download_and_install(const Update& update, std::string_view pubkey,
                                    const std::filesystem::path& target,
                                    const ProgressCallback& on_progress, const TlsTrust& trust,
                                    const HttpsLimits& limits) {
  // Hold Finished back until the update is installed: the page restarts on it.
  const ProgressCallback forward = [&](const DownloadEvent& event) {
    if (on_progress && !std::holds_alternative<DownloadFinished>(event)) on_progress(event);
  };
  const auto bytes = download(update, forward, trust, limits);
  if (!bytes) return fail(bytes.error());
  if (auto installed = install_update(update, pubkey, *bytes, target); !installed) return installed;
  if (on_progress) on_progress(DownloadFinished{});
  return {};
}

}  // namespace tallowick::shell::updater
