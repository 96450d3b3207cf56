/*
 * Grants a lock to one holder at a time. grant_at_once takes the lock only when it is free.
 * release passes it straight to the oldest queued waiter, or frees it when no one waits. Each
 * grant is a LockTicket, which gives the lock back when it is released or assigned over.
 */
#include "platform/runtime/detail/lock_core.h"

#include <system_error>
#include <utility>

#include "platform/runtime/detail/queued_wait_impl.h"

namespace tallowick::runtime::detail {

template class QueuedWait<LockCore, LockTicket>;

LockTicket& LockTicket::operator=(LockTicket&& other) noexcept {
  if (this != &other) {
    // The lock this ticket held is given back before it takes over the other's, so assigning onto
    // a live ticket never leaves a hold behind; the moved-from ticket is left empty and releases
    // nothing.
    release();
    core_ = std::move(other.core_);
  }
  return *this;
}

void LockTicket::release() noexcept {
  if (core_) {
    core_->release();
    core_.reset();
  }
}

std::optional<LockTicket> LockCore::grant_at_once() {
  if (held_) {
    return std::nullopt;
  }
  held_ = true;
  return LockTicket(shared_from_this());
}

void LockCore::release() {
  std::unique_lock lock(mutex_);
  auto next = queue_.pop_front();
  if (!next) {
    held_ = false;
    return;
  }
  // The mutex is let go before the waiter is completed, so the completion runs without it; held_
  // stays true throughout the handover.
  lock.unlock();
  // Handed over: the lock stays held and passes to the oldest waiter.
  next->complete(std::error_code(), LockTicket(shared_from_this()));
}

}  // namespace tallowick::runtime::detail
