/*
 * Tracks whether deliveries wait, whether a drain timer is set and how many sent scripts have not
 * finished; waiting() and ran() both ask arm(), which hands out one delay until draining() clears
 * the timer.
 */
#include "shell/events/delivery_pacing.h"

#include <algorithm>

namespace tallowick::shell {

std::optional<DeliveryPacing::Clock::duration> DeliveryPacing::waiting(Clock::time_point now) {
  waiting_ = true;
  return arm(now);
}

void DeliveryPacing::draining(Clock::time_point now) {
  waiting_ = false;
  armed_ = false;
  last_drain_ = now;
}

std::optional<DeliveryPacing::Clock::duration> DeliveryPacing::ran(Clock::time_point now) {
  if (running_ > 0) --running_;
  return arm(now);
}

std::optional<DeliveryPacing::Clock::duration> DeliveryPacing::arm(Clock::time_point now) {
  if (!waiting_ || armed_ || running_ > 0) return std::nullopt;
  armed_ = true;
  if (!last_drain_) return Clock::duration::zero();
  // With the last drain at 100 ms and now at 110 ms this gives 6 ms; from 116 ms on, max clamps it
  // to zero.
  return std::max(Clock::duration::zero(), *last_drain_ + kFrame - now);
}

}  // namespace tallowick::shell
