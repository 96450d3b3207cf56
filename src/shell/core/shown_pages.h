#pragma once
// The page that each web view shows now. A web view's pages follow one
// another (see PageRef): once it shows a page, every page it showed before
// is gone, and so is whatever those pages still held or had asked for.
// Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/core/page_ref.h"

namespace tallowick::shell {

class ShownPages {
 public:
  // `page` is shown now in its web view. A page older than the one already
  // recorded (a report that comes late) changes nothing.
  void show(const PageRef& page) {
    const std::lock_guard lock(mutex_);
    auto& shown = shown_[page.webview];
    if (page.generation > shown) shown = page.generation;
  }

  // True when `page`'s web view has shown a later page since. A page of a
  // web view that has shown nothing yet is not gone.
  bool gone(const PageRef& page) const {
    const std::lock_guard lock(mutex_);
    const auto it = shown_.find(page.webview);
    return it != shown_.end() && page.generation < it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::uint64_t, std::less<>> shown_;
};

}  // namespace tallowick::shell
