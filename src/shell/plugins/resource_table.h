#pragma once
// Native objects that the page refers to by a numeric resource id (the
// updater's pending update, for example). Thread-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace tallowick::shell {

class ResourceTable {
 public:
  template <typename T>
  std::uint32_t add(std::shared_ptr<T> resource) {
    std::lock_guard lock(mutex_);
    const auto rid = next_rid_++;
    entries_.emplace(rid, Entry{std::type_index(typeid(T)), std::move(resource)});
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

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace tallowick::shell
