/*
 * Runs tasks on a pool of threads that share one io_context, and tracks each spawned task's state
 * in a registry by id. spawn registers the state and starts the coroutine on a strand, with the
 * state's abort slot and a completion that records how the task ended. The destructor aborts every
 * live task and drops the work guard, so that run() returns once no handler is left, then joins
 * the workers.
 */
#include "platform/runtime/runtime.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/prefer.hpp>

#include "platform/runtime/detail/task_state.h"

namespace tallowick::runtime {

namespace detail {

std::uint64_t TaskRegistry::next_id() {
  std::lock_guard lock(mutex_);
  return ++last_id_;
}

bool TaskRegistry::add(const std::shared_ptr<TaskState>& task) {
  std::lock_guard lock(mutex_);
  if (shutting_down_) {
    return false;
  }
  tasks_.emplace(task->id(), task);
  return true;
}

void TaskRegistry::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  tasks_.erase(id);
}

void TaskRegistry::abort_all() {
  std::vector<std::shared_ptr<TaskState>> live;
  {
    std::lock_guard lock(mutex_);
    // This is set under the same mutex as add, so any task added later is refused (and aborted by
    // spawn) rather than missed.
    shutting_down_ = true;
    for (auto& [id, task] : tasks_) {
      // Entries are weak; a task whose state is already gone is skipped.
      if (auto strong = task.lock()) {
        live.push_back(std::move(strong));
      }
    }
  }
  // Aborts are requested only after the mutex is let go.
  for (auto& task : live) {
    task->request_abort();
  }
}

namespace {

// Completion of a task's coroutine: records how it ended.
struct TaskEnd {
  std::shared_ptr<TaskState> task;
  void operator()(const std::exception_ptr& error) const { task->finish(error); }
};

}  // namespace

}  // namespace detail

// A worker count of 0 becomes 1, and the io_context gets that same count as its concurrency hint.
Runtime::Runtime(std::size_t worker_threads)
    : context_(static_cast<int>(std::max<std::size_t>(worker_threads, 1))),
      work_(asio::prefer(context_.get_executor(), asio::execution::outstanding_work.tracked)) {
  const std::size_t count = std::max<std::size_t>(worker_threads, 1);
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this] {
      for (;;) {
        try {
          context_.run();
          return;
        } catch (...) {
          // A handler outside any task threw; the worker keeps serving.
        }
      }
    });
  }
}

Runtime::~Runtime() {
  registry_.abort_all();
  // Dropping the tracked executor ends the outstanding work, so each worker's run() returns once
  // the aborted tasks have unwound.
  work_ = asio::any_io_executor();
  for (auto& worker : workers_) {
    worker.join();
  }
}

std::size_t Runtime::default_worker_threads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

Runtime::Strand Runtime::make_strand() {
  return asio::make_strand(context_);
}

JoinHandle Runtime::spawn(asio::awaitable<void> task) {
  return spawn(make_strand(), std::move(task));
}

JoinHandle Runtime::spawn(const Strand& strand, asio::awaitable<void> task) {
  auto state = std::make_shared<detail::TaskState>(strand, registry_, registry_.next_id());
  const bool admitted = registry_.add(state);
  asio::co_spawn(strand, std::move(task),
                 asio::bind_cancellation_slot(state->abort_slot(), detail::TaskEnd{state}));
  // A task refused during shutdown is still spawned, then aborted at once, so its handle reports
  // its end like any other.
  if (!admitted) {
    state->request_abort();
  }
  return JoinHandle(state);
}

}  // namespace tallowick::runtime
