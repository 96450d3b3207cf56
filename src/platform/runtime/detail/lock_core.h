#pragma once
// The queue behind an asynchronous lock: waiters are served strictly in the
// order in which they asked, and a release hands the lock straight to the
// oldest waiter, so a newcomer can never take it in between.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "platform/runtime/detail/wait_queue.h"
#include "platform/runtime/timed.h"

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

class LockCore : public std::enable_shared_from_this<LockCore> {
 public:
  // An empty ticket when the lock is held: never waits, never queues.
  LockTicket try_acquire();
  // Waits in the queue for as long as it takes.
  static asio::awaitable<LockTicket> acquire(std::shared_ptr<LockCore> self);
  // Waits in the queue at most `limit`; when the time runs out the request
  // leaves the queue.
  static asio::awaitable<Timed<LockTicket>> acquire_for(std::shared_ptr<LockCore> self,
                                                        Duration limit);

  // Number of requests in the queue.
  std::size_t waiting() const;

  // Starts a queued request that completes with (error, ticket); used through
  // the asynchronous operation in lock_core.cpp.
  template <typename Handler>
  void enqueue(Handler handler, const asio::any_io_executor& executor);
  // Takes request `id` out of the queue (its wait was cancelled).
  void drop_wait(std::uint64_t id);

 private:
  friend class LockTicket;
  void release();

  mutable std::mutex mutex_;
  bool held_ = false;
  WaitQueue<LockTicket> queue_;
};

}  // namespace tallowick::runtime::detail
