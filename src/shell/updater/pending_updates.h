#pragma once
// The updates that checks have answered, by resource id, so that a later
// install finds the update the page was shown. One registry per run, owned by
// the plugin; safe to use from several threads.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/updater/update.h"

namespace tallowick::shell::updater {

class PendingUpdates {
 public:
  // Keeps `update` and answers its new id (1, 2, ...; never reused in a run).
  Rid add(Update update);
  // A copy of the update under `rid`, if there is one.
  std::optional<Update> find(Rid rid) const;
  // Forgets the update under `rid` and any bytes kept for it; false if unknown.
  bool remove(Rid rid);

  // Keeps the downloaded file of the update under `rid` until it is installed;
  // false if there is no such update.
  bool keep_download(Rid rid, std::vector<std::uint8_t> bytes);
  // Hands over (and forgets) the kept download of the update under `rid`.
  std::optional<std::vector<std::uint8_t>> take_download(Rid rid);

 private:
  struct Entry {
    Update update;
    std::optional<std::vector<std::uint8_t>> download;
  };
  mutable std::mutex mutex_;
  std::map<Rid, Entry> entries_;
  Rid last_ = 0;
};

}  // namespace tallowick::shell::updater
