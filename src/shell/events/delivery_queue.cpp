/*
 * A mutex-guarded FIFO of deliveries: push appends from any thread and wakes the owner only when
 * the queue goes from empty to non-empty, while drain moves out the oldest and wakes again when a
 * backlog stays behind.
 */
#include "shell/events/delivery_queue.h"

#include <algorithm>
#include <iterator>

namespace tallowick::shell {

void DeliveryQueue::push(Delivery delivery) {
  bool was_empty = false;
  {
    std::lock_guard lock(mutex_);
    was_empty = waiting_.empty();
    waiting_.push_back(std::move(delivery));
  }
  // The wake runs after the lock is released, so the callback never runs while the mutex is held.
  if (was_empty && wake_) wake_();
}

std::vector<Delivery> DeliveryQueue::drain(std::size_t limit) {
  std::vector<Delivery> taken;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    const auto n = std::min(limit, waiting_.size());
    taken.reserve(n);
    std::move(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n),
              std::back_inserter(taken));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
    more = !waiting_.empty();
  }
  if (more && wake_) wake_();
  return taken;
}

}  // namespace tallowick::shell
