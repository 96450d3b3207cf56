#include "platform/runtime/detail/task_state.h"

#include <system_error>
#include <utility>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/detail/abort_check.h"
#include "platform/runtime/detail/task_registry.h"
#include "platform/runtime/time_limit.h"

namespace tallowick::runtime {

namespace detail {

namespace {

// A wait for the end of a task as an Asio operation completing with (error).
template <typename Token>
auto async_wait_end(std::shared_ptr<TaskState> task, asio::any_io_executor executor,
                    Token&& token) {
  return asio::async_initiate<Token, void(std::error_code)>(
      [](auto handler, const std::shared_ptr<TaskState>& state, const asio::any_io_executor& ex) {
        state->enqueue(std::move(handler), ex);
      },
      token, std::move(task), std::move(executor));
}

}  // namespace

TaskState::TaskState(asio::any_io_executor strand, TaskRegistry& registry, std::uint64_t id)
    : registry_(registry), id_(id), strand_(std::move(strand)) {}

void TaskState::request_abort() {
  std::unique_lock lock(mutex_);
  if (finished_) {
    return;
  }
  auto strand = strand_;
  lock.unlock();
  abort_requested_.store(true, std::memory_order_release);
  // cancellation_signal::emit is not thread-safe: emit it where the task runs.
  asio::post(strand, [self = shared_from_this()] {
    self->abort_signal_.emit(asio::cancellation_type::terminal);
  });
}

void TaskState::finish(const std::exception_ptr& error) {
  JoinStatus status = JoinStatus::completed;
  if (error) {
    status =
        abort_requested_.load(std::memory_order_acquire) ? JoinStatus::aborted : JoinStatus::failed;
  }
  std::unique_lock lock(mutex_);
  finished_ = true;
  status_ = status;
  auto joiners = joiners_.take_all();
  // A handle may outlive the runtime; the strand must not.
  auto strand = std::move(strand_);
  lock.unlock();
  for (auto& joiner : joiners) {
    joiner->complete(std::error_code());
  }
  registry_.remove(id_);
}

bool TaskState::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

JoinStatus TaskState::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

template <typename Handler>
void TaskState::enqueue(Handler handler, const asio::any_io_executor& executor) {
  auto slot = asio::get_associated_cancellation_slot(handler);
  std::unique_lock lock(mutex_);
  if (finished_) {
    lock.unlock();
    make_pending_wait<>(0, std::move(handler), executor)->complete(std::error_code());
    return;
  }
  const std::uint64_t id = joiners_.next_id();
  joiners_.push(make_pending_wait<>(id, std::move(handler), executor));
  lock.unlock();
  if (slot.is_connected()) {
    slot.template emplace<DropWaitOnCancel<TaskState>>(weak_from_this(), id);
  }
}

void TaskState::drop_wait(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  auto wait = joiners_.remove(id);
  lock.unlock();
  if (wait) {
    wait->complete(asio::error::operation_aborted);
  }
}

}  // namespace detail

JoinHandle::JoinHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

JoinHandle::~JoinHandle() = default;

void JoinHandle::abort() const {
  if (state_) {
    state_->request_abort();
  }
}

bool JoinHandle::is_finished() const {
  return !state_ || state_->finished();
}

asio::awaitable<JoinStatus> JoinHandle::join() const {
  auto task = state_;
  if (!task) {
    co_return JoinStatus::completed;
  }
  auto executor = co_await asio::this_coro::executor;
  auto outcome = co_await detail::async_wait_end(task, executor,
                                                 asio::experimental::as_tuple(asio::use_awaitable));
  auto state = co_await asio::this_coro::cancellation_state;
  detail::throw_if_aborted(state);
  if (std::get<0>(outcome)) {
    throw std::system_error(std::get<0>(outcome));
  }
  co_return task->status();
}

asio::awaitable<JoinStatus> JoinHandle::join_for(Duration limit) const {
  auto task = state_;
  if (!task) {
    co_return JoinStatus::completed;
  }
  auto executor = co_await asio::this_coro::executor;
  auto outcome = co_await with_timeout(limit, detail::async_wait_end(task, executor, deferred));
  if (!outcome) {
    co_return JoinStatus::timed_out;
  }
  if (std::get<0>(*outcome)) {
    throw std::system_error(std::get<0>(*outcome));
  }
  co_return task->status();
}

}  // namespace tallowick::runtime
