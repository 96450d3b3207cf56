#pragma once
// The values put under the shell's management: one per type, alive for the
// whole run, at a stable address.
//
// They end in the reverse order of their registration, newest first, so a
// value may use any value registered before it until its own end (the
// program's state, whose open port is tied to the runtime, is registered
// after that runtime).

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace tallowick::shell {

class ManagedState {
 public:
  ManagedState() = default;
  ManagedState(ManagedState&&) noexcept = default;
  ManagedState& operator=(ManagedState&&) = delete;
  ManagedState(const ManagedState&) = delete;
  ManagedState& operator=(const ManagedState&) = delete;
  ~ManagedState() { clear(); }

  // False (and the value is dropped) when a value of this type is managed
  // already.
  template <typename T>
  bool manage(T value) {
    return emplace<T>(std::move(value));
  }

  // The same, for a value that is built in place (e.g. one that cannot move).
  template <typename T, typename... Args>
  bool emplace(Args&&... args) {
    if (find(typeid(T)) != nullptr) return false;
    auto value = std::make_shared<T>(std::forward<Args>(args)...);
    values_.emplace_back(std::type_index(typeid(T)), std::move(value));
    return true;
  }

  template <typename T>
  T* get() const {
    return static_cast<T*>(find(typeid(T)));
  }

  // Ends every value, newest first.
  void clear() noexcept {
    while (!values_.empty()) values_.pop_back();
  }

 private:
  void* find(std::type_index type) const {
    for (const auto& [managed, value] : values_) {
      if (managed == type) return value.get();
    }
    return nullptr;
  }

  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> values_;  // in registration order
};

}  // namespace tallowick::shell
