#pragma once
// Native objects that the page refers to by a numeric resource id (the
// updater's pending update, for example). Each belongs to the page it was
// made for and goes with it: once a web view shows a new page, the resources
// of the pages it replaced are closed, and none is added for them any more.
// Thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <vector>

#include "shell/core/page_ref.h"
#include "shell/core/shown_pages.h"

namespace tallowick::shell {

class ResourceTable {
 public:
  // The new resource id, or none when `owner` is no longer shown.
  template <typename T>
  std::optional<std::uint32_t> add(const PageRef& owner, std::shared_ptr<T> resource) {
    std::lock_guard lock(mutex_);
    if (pages_.gone(owner)) return std::nullopt;
    const auto rid = next_rid_++;
    entries_.emplace(rid, Entry{std::type_index(typeid(T)), owner, std::move(resource)});
    return rid;
  }

  // The resource if `rid` names one of type T, else null.
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }

  // Drops the table's hold on the resource; false if `rid` names none.
  bool close(std::uint32_t rid) {
    std::shared_ptr<void> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(rid);
    if (it == entries_.end()) return false;
    dropped = std::move(it->second.object);
    entries_.erase(it);
    return true;
  }

  // `page` is shown now: closes the resources of the pages of its web view
  // that it replaced.
  void page_shown(const PageRef& page) {
    std::vector<std::shared_ptr<void>> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    pages_.show(page);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (pages_.gone(it->second.owner)) {
        dropped.push_back(std::move(it->second.object));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Entry {
    std::type_index type;
    PageRef owner;
    std::shared_ptr<void> object;
  };
  mutable std::mutex mutex_;
  ShownPages pages_;
  std::map<std::uint32_t, Entry> entries_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace tallowick::shell
