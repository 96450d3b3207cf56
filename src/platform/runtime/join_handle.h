#pragma once
// The handle of a spawned task.
//
//   JoinHandle reader = runtime.spawn(reader_task(...));
//   JoinStatus status = co_await reader.join_for(500ms);  // timed_out: still running
//   reader.abort();                                       // from any thread
//
// Dropping the handle detaches the task: it goes on alone. Aborting stops the
// task at its next wait; it never resumes, its frames unwind and their
// destructors run (lock guards held by the task are released).

#include <memory>

#include <asio/awaitable.hpp>

#include "platform/runtime/timed.h"

namespace tallowick::runtime {

namespace detail {
class TaskState;
}

enum class JoinStatus {
  completed,  // the task ran to its end
  aborted,    // the task was stopped by an abort
  failed,     // the task ended with an exception
  timed_out,  // the time limit ran out first; the task goes on
};

class JoinHandle {
 public:
  // A handle of no task; joining it reports `completed` at once.
  JoinHandle() = default;
  explicit JoinHandle(std::shared_ptr<detail::TaskState> state);
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  ~JoinHandle();

  // Safe from any thread; no effect on a task that has ended.
  void abort() const;
  bool is_finished() const;

  // Waits for the task to end.
  asio::awaitable<JoinStatus> join() const;
  // Waits at most `limit`; on `timed_out` the wait lets go and the task runs on.
  asio::awaitable<JoinStatus> join_for(Duration limit) const;

 private:
  std::shared_ptr<detail::TaskState> state_;
};

}  // namespace tallowick::runtime
