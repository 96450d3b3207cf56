#pragma once
// What a task shares with its join handle and with the runtime: the abort
// signal, the outcome and the tasks waiting to join it.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/cancellation_signal.hpp>

#include "platform/runtime/detail/queued_wait.h"
#include "platform/runtime/join_handle.h"

namespace tallowick::runtime::detail {

class TaskRegistry;

// A join is a queued wait granted, with the task's outcome, once it has ended.
class TaskState : public QueuedWait<TaskState, JoinStatus>,
                  public std::enable_shared_from_this<TaskState> {
 public:
  // `strand` runs the task; `registry` is told when it ends.
  TaskState(asio::any_io_executor strand, TaskRegistry& registry, std::uint64_t id);

  std::uint64_t id() const { return id_; }
  // The slot the task's coroutine listens on for an abort.
  asio::cancellation_slot abort_slot() { return abort_signal_.slot(); }

  // Safe from any thread: the signal is emitted on the task's strand, where
  // it lands while the task waits.
  void request_abort();
  // Called on the task's strand when its coroutine has ended.
  void finish(const std::exception_ptr& error);

  bool finished() const;

 private:
  friend class QueuedWait<TaskState, JoinStatus>;

  // A join suspends even when the task has ended: an aborted joiner stops
  // there, as at any other wait.
  static constexpr bool kGrantsWithoutSuspending = false;

  // The outcome once the task has ended; under `mutex_`.
  std::optional<JoinStatus> grant_at_once();

  TaskRegistry& registry_;
  std::uint64_t id_;
  asio::cancellation_signal abort_signal_;  // emitted on the strand only
  std::atomic<bool> abort_requested_{false};

  // Under `mutex_`:
  asio::any_io_executor strand_;  // dropped when the task ends
  bool finished_ = false;
  JoinStatus status_ = JoinStatus::completed;
};

extern template class QueuedWait<TaskState, JoinStatus>;

}  // namespace tallowick::runtime::detail
