#pragma once
// An update that a check found, kept in the resource table under the id the
// page was given, together with its file once a download has kept one for a
// later install. Shared between the main thread and worker tasks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/updater/update.h"

namespace tallowick::shell {

class PendingUpdate {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  explicit PendingUpdate(updater::Update update) : update_(std::move(update)) {}

  const updater::Update& update() const { return update_; }

  // The downloaded (and verified) file, kept until it is installed.
  void keep_download(Bytes bytes) {
    const std::lock_guard lock(mutex_);
    download_ = std::move(bytes);
  }
  Bytes kept_download() const {
    const std::lock_guard lock(mutex_);
    return download_;
  }
  void forget_download() {
    const std::lock_guard lock(mutex_);
    download_.reset();
  }

 private:
  const updater::Update update_;
  mutable std::mutex mutex_;
  Bytes download_;
};

}  // namespace tallowick::shell
