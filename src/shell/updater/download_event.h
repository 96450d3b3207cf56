#pragma once
// Progress of an update download, in the order the page receives it:
// one Started, any number of Progress, one Finished.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

namespace tallowick::shell::updater {

struct DownloadStarted {
  std::optional<std::uint64_t> content_length;  // nothing when the server did not say
};
struct DownloadProgress {
  std::uint64_t chunk_length = 0;  // bytes received since the previous message
};
struct DownloadFinished {};

using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using ProgressCallback = std::function<void(const DownloadEvent&)>;

// The channel message for an event:
//   {"event":"Started","data":{"contentLength":N|null}}
//   {"event":"Progress","data":{"chunkLength":N}}
//   {"event":"Finished"}
nlohmann::json download_event_json(const DownloadEvent& event);

}  // namespace tallowick::shell::updater
