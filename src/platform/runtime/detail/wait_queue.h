#pragma once
// The waiters of one queue (a lock's requests, a task's joiners), in arrival
// order. Not synchronised: its owner guards it with its own mutex.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include <asio/cancellation_type.hpp>

#include "platform/runtime/detail/pending_wait.h"

namespace tallowick::runtime::detail {

template <typename... Args>
class WaitQueue {
 public:
  using Wait = std::unique_ptr<PendingWait<Args...>>;

  // Ids are never reused, so a late cancellation can never hit a newer wait.
  std::uint64_t next_id() { return ++last_id_; }

  void push(Wait wait) { waits_.push_back(std::move(wait)); }

  // The oldest wait, or null when none is queued.
  Wait pop_front() {
    if (waits_.empty()) {
      return nullptr;
    }
    Wait wait = std::move(waits_.front());
    waits_.pop_front();
    return wait;
  }

  // Takes wait `id` out of the queue; null when it has already left it.
  Wait remove(std::uint64_t id) {
    auto it = std::find_if(waits_.begin(), waits_.end(),
                           [id](const Wait& wait) { return wait->id() == id; });
    if (it == waits_.end()) {
      return nullptr;
    }
    Wait wait = std::move(*it);
    waits_.erase(it);
    return wait;
  }

  std::deque<Wait> take_all() { return std::exchange(waits_, {}); }

  std::size_t size() const { return waits_.size(); }

 private:
  std::deque<Wait> waits_;
  std::uint64_t last_id_ = 0;
};

// Cancellation handler of a queued wait: asks the owner to drop wait `id`.
// It holds the owner weakly and names the wait by id, so it stays harmless
// when it fires after the wait has been granted or the owner is gone.
template <typename Owner>
struct DropWaitOnCancel {
  DropWaitOnCancel(std::weak_ptr<Owner> owner, std::uint64_t id)
      : owner(std::move(owner)), id(id) {}

  std::weak_ptr<Owner> owner;
  std::uint64_t id;

  void operator()(asio::cancellation_type_t type) const {
    if (type == asio::cancellation_type::none) {
      return;
    }
    if (auto strong = owner.lock()) {
      strong->drop_wait(id);
    }
  }
};

}  // namespace tallowick::runtime::detail
