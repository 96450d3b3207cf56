#pragma once
// The members of QueuedWait (queued_wait.h). Included only by the source
// files of its owners, which instantiate them:
//   template class QueuedWait<LockCore, LockTicket>;

#include <system_error>
#include <tuple>
#include <utility>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/detail/abort_check.h"
#include "platform/runtime/detail/queued_wait.h"
#include "platform/runtime/time_limit.h"

namespace tallowick::runtime::detail {

// Cancellation handler of a queued wait: asks the owner to drop wait `id`.
// It holds the owner weakly and names the wait by id, so it stays harmless
// when it fires after the wait has been granted or the owner is gone.
template <typename Owner, typename Grant>
struct QueuedWait<Owner, Grant>::DropOnCancel {
  DropOnCancel(std::weak_ptr<QueuedWait> waits, std::uint64_t id)
      : waits(std::move(waits)), id(id) {}

  std::weak_ptr<QueuedWait> waits;
  std::uint64_t id;

  void operator()(asio::cancellation_type_t type) const {
    if (type == asio::cancellation_type::none) {
      return;
    }
    if (auto strong = waits.lock()) {
      strong->drop_wait(id);
    }
  }
};

template <typename Owner, typename Grant>
template <typename Token>
auto QueuedWait<Owner, Grant>::async_wait(std::shared_ptr<QueuedWait> waits,
                                          asio::any_io_executor executor, Token&& token) {
  return asio::async_initiate<Token, void(std::error_code, Grant)>(
      [](auto handler, const std::shared_ptr<QueuedWait>& queued, const asio::any_io_executor& ex) {
        queued->enqueue(std::move(handler), ex);
      },
      token, std::move(waits), std::move(executor));
}

template <typename Owner, typename Grant>
asio::awaitable<Grant> QueuedWait<Owner, Grant>::wait(std::shared_ptr<Owner> owner) {
  if constexpr (Owner::kGrantsWithoutSuspending) {
    if (auto grant = owner->try_grant()) {
      co_return std::move(*grant);
    }
  }
  auto executor = co_await asio::this_coro::executor;
  auto outcome =
      co_await async_wait(owner, executor, asio::experimental::as_tuple(asio::use_awaitable));
  // A grant that raced with an abort is dropped with the outcome.
  auto state = co_await asio::this_coro::cancellation_state;
  throw_if_aborted(state);
  auto& [error, grant] = outcome;
  if (error) {
    throw std::system_error(error);
  }
  co_return std::move(grant);
}

template <typename Owner, typename Grant>
asio::awaitable<Timed<Grant>> QueuedWait<Owner, Grant>::wait_for(std::shared_ptr<Owner> owner,
                                                                 Duration limit) {
  if constexpr (Owner::kGrantsWithoutSuspending) {
    if (auto grant = owner->try_grant()) {
      co_return std::move(*grant);
    }
  }
  auto executor = co_await asio::this_coro::executor;
  auto outcome = co_await with_timeout(limit, async_wait(owner, executor, deferred));
  if (!outcome) {
    co_return timed_out();
  }
  auto& [error, grant] = *outcome;
  if (error) {
    throw std::system_error(error);
  }
  co_return std::move(grant);
}

template <typename Owner, typename Grant>
std::optional<Grant> QueuedWait<Owner, Grant>::try_grant() {
  std::lock_guard lock(mutex_);
  return owner().grant_at_once();
}

template <typename Owner, typename Grant>
std::size_t QueuedWait<Owner, Grant>::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

template <typename Owner, typename Grant>
template <typename Handler>
void QueuedWait<Owner, Grant>::enqueue(Handler handler, const asio::any_io_executor& executor) {
  auto slot = asio::get_associated_cancellation_slot(handler);
  std::unique_lock lock(mutex_);
  if (std::optional<Grant> grant = owner().grant_at_once()) {
    lock.unlock();
    make_pending_wait<Grant>(0, std::move(handler), executor)
        ->complete(std::error_code(), std::move(*grant));
    return;
  }
  const std::uint64_t id = queue_.next_id();
  queue_.push(make_pending_wait<Grant>(id, std::move(handler), executor));
  lock.unlock();
  // Cancellation reaches this slot only from the waiter's own strand or, in a
  // parallel group, once every operation of the group has started.
  if (slot.is_connected()) {
    slot.template emplace<DropOnCancel>(std::weak_ptr<QueuedWait>(owner().weak_from_this()), id);
  }
}

template <typename Owner, typename Grant>
void QueuedWait<Owner, Grant>::drop_wait(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  auto wait = queue_.remove(id);
  lock.unlock();
  if (wait) {
    wait->complete(asio::error::operation_aborted, Grant());
  }
}

}  // namespace tallowick::runtime::detail
