#include "platform/runtime/detail/lock_core.h"

#include <system_error>
#include <tuple>
#include <utility>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/detail/abort_check.h"
#include "platform/runtime/time_limit.h"

namespace tallowick::runtime::detail {

namespace {

// A queued lock request as an Asio operation completing with (error, ticket).
template <typename Token>
auto async_acquire(std::shared_ptr<LockCore> core, asio::any_io_executor executor, Token&& token) {
  return asio::async_initiate<Token, void(std::error_code, LockTicket)>(
      [](auto handler, const std::shared_ptr<LockCore>& lock, const asio::any_io_executor& ex) {
        lock->enqueue(std::move(handler), ex);
      },
      token, std::move(core), std::move(executor));
}

}  // namespace

LockTicket& LockTicket::operator=(LockTicket&& other) noexcept {
  if (this != &other) {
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

LockTicket LockCore::try_acquire() {
  std::lock_guard lock(mutex_);
  if (held_) {
    return LockTicket();
  }
  held_ = true;
  return LockTicket(shared_from_this());
}

template <typename Handler>
void LockCore::enqueue(Handler handler, const asio::any_io_executor& executor) {
  auto slot = asio::get_associated_cancellation_slot(handler);
  std::unique_lock lock(mutex_);
  if (!held_) {
    held_ = true;
    lock.unlock();
    make_pending_wait<LockTicket>(0, std::move(handler), executor)
        ->complete(std::error_code(), LockTicket(shared_from_this()));
    return;
  }
  const std::uint64_t id = queue_.next_id();
  queue_.push(make_pending_wait<LockTicket>(id, std::move(handler), executor));
  lock.unlock();
  // Cancellation reaches this slot only from the waiter's own strand or, in a
  // parallel group, once every operation of the group has started.
  if (slot.is_connected()) {
    slot.template emplace<DropWaitOnCancel<LockCore>>(weak_from_this(), id);
  }
}

void LockCore::drop_wait(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  auto wait = queue_.remove(id);
  lock.unlock();
  if (wait) {
    wait->complete(asio::error::operation_aborted, LockTicket());
  }
}

void LockCore::release() {
  std::unique_lock lock(mutex_);
  auto next = queue_.pop_front();
  if (!next) {
    held_ = false;
    return;
  }
  lock.unlock();
  // Handed over: the lock stays held and passes to the oldest waiter.
  next->complete(std::error_code(), LockTicket(shared_from_this()));
}

std::size_t LockCore::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

asio::awaitable<LockTicket> LockCore::acquire(std::shared_ptr<LockCore> self) {
  LockTicket ticket = self->try_acquire();
  if (ticket) {
    co_return ticket;
  }

  auto executor = co_await asio::this_coro::executor;
  auto outcome =
      co_await async_acquire(self, executor, asio::experimental::as_tuple(asio::use_awaitable));
  // A grant that raced with an abort is given back by the ticket's release.
  auto state = co_await asio::this_coro::cancellation_state;
  throw_if_aborted(state);
  auto& [error, granted] = outcome;
  if (error) {
    throw std::system_error(error);
  }
  co_return std::move(granted);
}

asio::awaitable<Timed<LockTicket>> LockCore::acquire_for(std::shared_ptr<LockCore> self,
                                                         Duration limit) {
  LockTicket ticket = self->try_acquire();
  if (ticket) {
    co_return ticket;
  }

  auto executor = co_await asio::this_coro::executor;
  auto outcome = co_await with_timeout(limit, async_acquire(self, executor, deferred));
  if (!outcome) {
    co_return timed_out();
  }
  auto& [error, granted] = *outcome;
  if (error) {
    throw std::system_error(error);
  }
  co_return std::move(granted);
}

}  // namespace tallowick::runtime::detail
