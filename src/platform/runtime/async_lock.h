#pragma once
// An asynchronous lock around a value, shared by the tasks that use it
// (usually through a std::shared_ptr). Waiters are served strictly in the
// order in which they asked; a release hands the lock straight to the oldest
// waiter. A waiter whose time runs out or whose task is aborted leaves the
// queue; a holder that is abandoned (its task aborted, its time limit run
// out) releases the lock as its guard is destroyed.
//
//   auto port = std::make_shared<AsyncLock<SerialPort>>(std::move(opened));
//   {
//     auto guard = co_await port->lock();          // no limit
//     co_await (*guard).async_write_some(...);
//   }                                              // released here
//   auto timed = co_await port->lock_for(100ms);   // Timed<Guard>
//   if (!timed) { /* not granted within 100 ms; the request left the queue */ }
//   if (auto guard = port->try_lock()) { ... }     // never waits
//
// The lock must outlive its guards and its waiters.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

#include "platform/runtime/detail/lock_core.h"
#include "platform/runtime/timed.h"

namespace tallowick::runtime {

template <typename T>
class AsyncLock {
 public:
  // Access to the value while the lock is held; releases it when destroyed.
  class Guard {
   public:
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class AsyncLock;
    Guard(detail::LockTicket ticket, T* value) : ticket_(std::move(ticket)), value_(value) {}

    detail::LockTicket ticket_;
    T* value_;
  };

  AsyncLock() requires std::is_default_constructible_v<T> : AsyncLock(T()) {}
  explicit AsyncLock(T value)
      : core_(std::make_shared<detail::LockCore>()), value_(std::move(value)) {}
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  asio::awaitable<Guard> lock() {
    detail::LockTicket ticket = co_await detail::LockCore::wait(core_);
    co_return Guard(std::move(ticket), &value_);
  }

  asio::awaitable<Timed<Guard>> lock_for(Duration limit) {
    Timed<detail::LockTicket> ticket = co_await detail::LockCore::wait_for(core_, limit);
    if (!ticket) {
      co_return timed_out();
    }
    co_return Guard(std::move(*ticket), &value_);
  }

  std::optional<Guard> try_lock() {
    std::optional<detail::LockTicket> ticket = core_->try_grant();
    if (!ticket) {
      return std::nullopt;
    }
    return Guard(std::move(*ticket), &value_);
  }

  // Number of requests waiting in the queue.
  std::size_t waiting() const { return core_->waiting(); }

 private:
  std::shared_ptr<detail::LockCore> core_;
  T value_;
};

}  // namespace tallowick::runtime
