/*
 * Holds one task's end state and the queue of coroutines that join it. request_abort flags the
 * abort and posts a terminal cancellation onto the task's strand. finish, the coroutine's
 * completion, classifies the end, wakes every queued joiner with the status and removes the task
 * from the registry. When the task has already ended, grant_at_once lets a join complete at once.
 */
#include "platform/runtime/detail/task_state.h"

#include <system_error>
#include <utility>

#include <asio/cancellation_type.hpp>
#include <asio/post.hpp>

#include "platform/runtime/detail/queued_wait_impl.h"
#include "platform/runtime/detail/task_registry.h"

namespace tallowick::runtime {

namespace detail {

template class QueuedWait<TaskState, JoinStatus>;

TaskState::TaskState(asio::any_io_executor strand, TaskRegistry& registry, std::uint64_t id)
    : registry_(registry), id_(id), strand_(std::move(strand)) {}

void TaskState::request_abort() {
  std::unique_lock lock(mutex_);
  if (finished_) {
    return;
  }
  auto strand = strand_;
  lock.unlock();
  // The flag is set before the cancellation is posted, so finish, which sees the exception the
  // abort causes, reports aborted rather than failed.
  abort_requested_.store(true, std::memory_order_release);
  // cancellation_signal::emit is not thread-safe: emit it where the task runs.
  asio::post(strand, [self = shared_from_this()] {
    self->abort_signal_.emit(asio::cancellation_type::terminal);
  });
}

void TaskState::finish(const std::exception_ptr& error) {
  JoinStatus status = JoinStatus::completed;
  if (error) {
    // Any exception after an abort request counts as aborted, even one the task raised on its own;
    // with no request it counts as failed, and with no exception as completed.
    status =
        abort_requested_.load(std::memory_order_acquire) ? JoinStatus::aborted : JoinStatus::failed;
  }
  std::unique_lock lock(mutex_);
  finished_ = true;
  status_ = status;
  // Joiners are taken under the mutex but completed only after it is let go.
  auto joiners = queue_.take_all();
  // A handle may outlive the runtime; the strand must not.
  auto strand = std::move(strand_);
  lock.unlock();
  for (auto& joiner : joiners) {
    joiner->complete(std::error_code(), status);
  }
  // The registry entry is dropped last, after every joiner has its status.
  registry_.remove(id_);
}

bool TaskState::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::optional<JoinStatus> TaskState::grant_at_once() {
  if (!finished_) {
    return std::nullopt;
  }
  return status_;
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
  co_return co_await detail::TaskState::wait(std::move(task));
}

asio::awaitable<JoinStatus> JoinHandle::join_for(Duration limit) const {
  auto task = state_;
  if (!task) {
    co_return JoinStatus::completed;
  }
  Timed<JoinStatus> status = co_await detail::TaskState::wait_for(std::move(task), limit);
  // A limit that runs out first maps to timed_out; the task itself keeps running.
  co_return status ? *status : JoinStatus::timed_out;
}

}  // namespace tallowick::runtime
