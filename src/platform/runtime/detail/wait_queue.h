#pragma once
// The waiters of one queue (a lock's requests, a task's joiners), in arrival
// order. Not synchronised: the queued wait that holds it guards it.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "platform/runtime/detail/pending_wait.h"

namespace tallowick::runtime::detail {

template <typename Grant>
class WaitQueue {
 public:
  using Wait = std::unique_ptr<PendingWait<Grant>>;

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

}  // namespace tallowick::runtime::detail
