/*
 * Downloads an update's file into memory by driving https_get with two handlers: the start handler
 * refuses any non-2xx status and reserves room, and the data handler appends each piece and
 * reports its size. A refused status and a transport failure both become an error text that names
 * the download address.
 */
#include "shell/updater/download.h"

#include <algorithm>
#include <string>

#include "shell/updater/endpoint.h"

namespace tallowick::shell::updater {

Expected<std::vector<std::uint8_t>> download(const Update& update,
                                             const ProgressCallback& on_progress,
                                             const TlsTrust& trust, const HttpsLimits& limits,
                                             std::stop_token stop) {
  const auto failed = [&](const std::string& why) {
    return fail("failed to download " + update.download_url + ": " + why);
  };
  if (!is_https_url(update.download_url)) return failed("not an https address");

  const auto report = [&](const DownloadEvent& event) {
    if (on_progress) on_progress(event);
  };
  std::vector<std::uint8_t> bytes;
  // Stays zero unless the start handler refused a status. It is checked before the transport
  // result, because https_get reports that refusal only as a generic stop.
  long refused_status = 0;
  HttpsHandlers handlers;
  handlers.on_start = [&](long status, std::optional<std::uint64_t> length) {
    // An error page is neither progress nor the file.
    if (status < 200 || status >= 300) {
      refused_status = status;
      return false;
    }
    // The reservation is capped by the same max_bytes that https_get enforces, so a wrong length
    // cannot reserve more than the limit.
    if (length) bytes.reserve(static_cast<std::size_t>(std::min(*length, limits.max_bytes)));
    report(DownloadStarted{length});
    return true;
  };
  handlers.on_data = [&](std::span<const std::uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    report(DownloadProgress{chunk.size()});
    return true;
  };

  const auto status =
      https_get(update.download_url, "application/octet-stream", limits, trust, handlers, stop);
  // A refused status takes precedence, so the message gives the HTTP code rather than "the
  // transfer was stopped".
  if (refused_status != 0) return failed("HTTP status " + std::to_string(refused_status));
  if (!status) return failed(status.error());
  // Finished is reported only after https_get succeeded, so a failed download sends Started and
  // Progress but never Finished.
  report(DownloadFinished{});
  return bytes;
}

}  // namespace tallowick::shell::updater
