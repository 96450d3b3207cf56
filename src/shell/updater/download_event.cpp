/*
 * Turns each download event into the JSON channel message shown in the header, with one visitor
 * overload for each variant alternative.
 */
#include "shell/updater/download_event.h"

namespace tallowick::shell::updater {
namespace {

struct ToJson {
  nlohmann::json operator()(const DownloadStarted& e) const {
    // An unknown length becomes JSON null, so the key is always present.
    nlohmann::json length = e.content_length ? nlohmann::json(*e.content_length) : nullptr;
    return {{"event", "Started"}, {"data", {{"contentLength", std::move(length)}}}};
  }
  nlohmann::json operator()(const DownloadProgress& e) const {
    return {{"event", "Progress"}, {"data", {{"chunkLength", e.chunk_length}}}};
  }
  nlohmann::json operator()(const DownloadFinished&) const { return {{"event", "Finished"}}; }
};

}  // namespace

nlohmann::json download_event_json(const DownloadEvent& event) {
  // std::visit picks the overload that matches the event's alternative.
  return std::visit(ToJson{}, event);
}

}  // namespace tallowick::shell::updater
