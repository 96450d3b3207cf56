#pragma once
// The values put under the shell's management: one per type, alive for the
// whole run, at a stable address.

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace tallowick::shell {

class ManagedState {
 public:
  // False (and the value is dropped) when a value of this type is managed
  // already.
  template <typename T>
  bool manage(T value) {
    return emplace<T>(std::move(value));
  }

  // The same, for a value that is built in place (e.g. one that cannot move).
  template <typename T, typename... Args>
  bool emplace(Args&&... args) {
    const auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), nullptr);
    if (!inserted) return false;
    it->second = std::make_shared<T>(std::forward<Args>(args)...);
    return true;
  }

  template <typename T>
  T* get() const {
    const auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace tallowick::shell
