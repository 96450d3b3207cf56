/*
 * Keeps each checked update under a fresh id, with an optional downloaded file beside it, in a map
 * guarded by one mutex. Every method locks that mutex for its whole body. add hands out the id,
 * keep_download attaches bytes to a known id, take_download hands those bytes over once, and
 * remove drops the entry and its bytes together.
 */
#include "shell/updater/pending_updates.h"

#include <utility>

namespace tallowick::shell::updater {

Rid PendingUpdates::add(Update update) {
  const std::lock_guard lock(mutex_);
  // Pre-increment from 0, so the first id handed out is 1.
  const Rid rid = ++last_;
  entries_.emplace(rid, Entry{std::move(update), std::nullopt});
  return rid;
}

std::optional<Update> PendingUpdates::find(Rid rid) const {
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(rid);
  if (it == entries_.end()) return std::nullopt;
  return it->second.update;
}

bool PendingUpdates::remove(Rid rid) {
  const std::lock_guard lock(mutex_);
  return entries_.erase(rid) > 0;
}

bool PendingUpdates::keep_download(Rid rid, std::vector<std::uint8_t> bytes) {
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(rid);
  if (it == entries_.end()) return false;
  // Replaces any bytes kept earlier for the same id.
  it->second.download = std::move(bytes);
  return true;
}

std::optional<std::vector<std::uint8_t>> PendingUpdates::take_download(Rid rid) {
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(rid);
  if (it == entries_.end() || !it->second.download) return std::nullopt;
  // Leaves the entry in place with no download, so a second take answers nothing until
  // keep_download runs again.
  return std::exchange(it->second.download, std::nullopt);
}

}  // namespace tallowick::shell::updater
