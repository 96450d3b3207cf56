#pragma once
// The queue behind an asynchronous lock: waiters are served strictly in the
// order in which they asked, and a release hands the lock straight to the
// oldest waiter, so a newcomer can never take it in between.

#include <memory>
#include <optional>
#include <utility>

#include "platform/runtime/detail/queued_wait.h"

namespace tallowick::runtime::detail {

class LockCore;

// Proof of holding a lock; releasing it (by destruction) hands the lock on.
class LockTicket {
 public:
  LockTicket() = default;
  explicit LockTicket(std::shared_ptr<LockCore> core) : core_(std::move(core)) {}
  LockTicket(LockTicket&& other) noexcept = default;
  LockTicket& operator=(LockTicket&& other) noexcept;
  LockTicket(const LockTicket&) = delete;
  LockTicket& operator=(const LockTicket&) = delete;
  ~LockTicket() { release(); }

  explicit operator bool() const { return core_ != nullptr; }

 private:
  void release() noexcept;

  std::shared_ptr<LockCore> core_;
};

// wait(core) waits in the queue for as long as it takes; wait_for(core,
// limit) at most `limit`, after which the request leaves the queue;
// try_grant() never waits; waiting() counts the requests in the queue.
class LockCore : public QueuedWait<LockCore, LockTicket>,
                 public std::enable_shared_from_this<LockCore> {
 private:
  friend class LockTicket;
  friend class QueuedWait<LockCore, LockTicket>;

  // A free lock is taken without suspending.
  static constexpr bool kGrantsWithoutSuspending = true;

  // Takes the lock when it is free; under `mutex_`.
  std::optional<LockTicket> grant_at_once();
  void release();

  bool held_ = false;  // under `mutex_`
};

extern template class QueuedWait<LockCore, LockTicket>;

}  // namespace tallowick::runtime::detail
