/*
 * Tests aborting, joining, detaching and failing tasks, and shutting a Runtime down. The main test
 * runs one coroutine for each kind of wait in wait_kinds against an Obstacles set: a held lock, an
 * endless task, a silent socket and a gated blocking call. It aborts the coroutine from the test
 * thread and checks that its frame unwound without resuming. Sentinel flags, set when a frame is
 * destroyed, and JoinStatus values carry the results back to the test thread.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/buffer.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/this_coro.hpp>

#include "platform/runtime/async_lock.h"
#include "platform/runtime/blocking_call.h"
#include "platform/runtime/join_handle.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time_limit.h"
#include "test_support.h"

namespace tallowick::runtime {
namespace {

using namespace testing;

// What the aborted task is waiting on when the abort comes.
struct Obstacles {
  std::shared_ptr<AsyncLock<int>> held_lock = std::make_shared<AsyncLock<int>>(0);
  // Members initialize in declaration order, so held_lock must come before this line, which takes
  // the lock at once and makes every lock or lock_for request queue.
  std::optional<AsyncLock<int>::Guard> hold = held_lock->try_lock();
  JoinHandle endless;  // a task that never ends on its own
  std::array<int, 2> sockets{-1, -1};
  std::promise<void> gate;  // a blocking call waits for it
  std::shared_future<void> gate_open = gate.get_future().share();

  Obstacles() {
    // Nothing is ever written to either end, so a read on sockets[0] stays pending until it is
    // cancelled.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets.data()) != 0) {
      throw std::runtime_error("socketpair");
    }
  }
  ~Obstacles() {
    // Opens the gate so that a blocking call still waiting on it can return.
    gate.set_value();
    for (int fd : sockets) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
};

using Wait = std::function<asio::awaitable<void>(Obstacles&)>;

struct WaitKind {
  std::string name;
  Wait wait;
};

asio::awaitable<void> read_quiet_socket(Obstacles& obstacles) {
  asio::posix::stream_descriptor stream(co_await asio::this_coro::executor,
                                        ::dup(obstacles.sockets[0]));
  std::array<char, 16> buffer{};
  auto read = co_await with_timeout(1h, stream.async_read_some(asio::buffer(buffer), deferred));
  (void)read;
}

asio::awaitable<void> lock_inside(Obstacles& obstacles) {
  auto guard = co_await obstacles.held_lock->lock();
}

const std::vector<WaitKind>& wait_kinds() {
  // Built once; each entry waits for an hour or without end on an obstacle, so only the abort can
  // end the wait.
  static const std::vector<WaitKind> kinds = {
      {"timer", [](Obstacles&) { return sleep_for(1h); }},
      {"lock",
       [](Obstacles& o) -> asio::awaitable<void> { auto guard = co_await o.held_lock->lock(); }},
      {"lock_for",
       [](Obstacles& o) -> asio::awaitable<void> {
         auto guard = co_await o.held_lock->lock_for(1h);
       }},
      {"join_for",
       [](Obstacles& o) -> asio::awaitable<void> {
         auto status = co_await o.endless.join_for(1h);
         (void)status;
       }},
      {"read_with_timeout", [](Obstacles& o) { return read_quiet_socket(o); }},
      {"blocking_call",
       [](Obstacles& o) -> asio::awaitable<void> {
         // The gate opens only in the Obstacles destructor, so the call blocks for the whole test.
         auto call = [open = o.gate_open] {
           open.wait();
           return 0;
         };
         auto ran = co_await run_blocking(std::move(call));
         (void)ran;
       }},
      {"coroutine_with_timeout",
       [](Obstacles& o) -> asio::awaitable<void> {
         auto done = co_await with_timeout(1h, lock_inside(o));
         (void)done;
       }},
  };
  return kinds;
}

asio::awaitable<void> wait_then_mark(Wait wait, Obstacles& obstacles, std::atomic<bool>& waiting,
                                     std::atomic<bool>& resumed, std::atomic<bool>& unwound) {
  // Declared first, so it is destroyed last and marks that the whole frame unwound; resumed is set
  // only if the wait ever returns.
  Sentinel sentinel(unwound);
  waiting = true;
  co_await wait(obstacles);
  resumed = true;
}

TEST(Task, AbortFromAnotherThreadStopsTheTaskAtItsWaitAndUnwindsIt) {
  for (const auto& kind : wait_kinds()) {
    SCOPED_TRACE(kind.name);
    Obstacles obstacles;
    std::atomic<bool> waiting = false;
    std::atomic<bool> resumed = false;
    std::atomic<bool> unwound = false;
    Runtime runtime(4);
    obstacles.endless = runtime.spawn(sleep_for(1h));
    JoinHandle task =
        runtime.spawn(wait_then_mark(kind.wait, obstacles, waiting, resumed, unwound));
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));

    task.abort();  // from the test thread, while the task sits in its wait
    ASSERT_TRUE(eventually([&] { return task.is_finished(); }));
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(unwound);
    EXPECT_EQ(run_blocking(runtime, task.join()), JoinStatus::aborted);
    // An aborted lock or lock_for request must have left the queue.
    EXPECT_EQ(obstacles.held_lock->waiting(), 0u);
    // Aborting a task that joins another must not end the joined task.
    EXPECT_FALSE(obstacles.endless.is_finished());
  }
}

// Runs without waiting until `go`, then joins a task that has ended.
asio::awaitable<void> join_ended_task_after(const JoinHandle& ended, bool with_limit,
                                            std::atomic<bool>& running, std::atomic<bool>& go,
                                            std::atomic<bool>& resumed) {
  running = true;
  // Spins instead of awaiting, so the abort arrives while the task is running between waits rather
  // than suspended in one. The join that follows would return at once because its target has
  // ended; the test checks that the abort takes effect there.
  while (!go) {
    std::this_thread::yield();
  }
  if (with_limit) {
    auto status = co_await ended.join_for(1h);
    (void)status;
  } else {
    auto status = co_await ended.join();
    (void)status;
  }
  resumed = true;
}

TEST(Task, AnAbortLandsAtAJoinOfATaskThatHasEndedAlready) {
  for (const bool with_limit : {false, true}) {
    SCOPED_TRACE(with_limit ? "join_for" : "join");
    // Two workers: one is spent on the spinning task, the other stays free to run the abort and
    // the polling.
    Runtime runtime(2);
    JoinHandle ended = runtime.spawn(sleep_for(0ms));
    ASSERT_TRUE(eventually([&] { return ended.is_finished(); }));
    std::atomic<bool> running = false;
    std::atomic<bool> go = false;
    std::atomic<bool> resumed = false;
    JoinHandle task = runtime.spawn(join_ended_task_after(ended, with_limit, running, go, resumed));
    ASSERT_TRUE(eventually([&] { return running.load(); }));

    task.abort();  // while the task runs between two waits
    go = true;
    ASSERT_TRUE(eventually([&] { return task.is_finished(); }));
    EXPECT_FALSE(resumed);
    EXPECT_EQ(run_blocking(runtime, task.join()), JoinStatus::aborted);
  }
}

asio::awaitable<void> wait_for_lock(std::shared_ptr<AsyncLock<int>> lock) {
  auto guard = co_await lock->lock();
  ++*guard;
}

TEST(Task, JoinWithALimitLetsGoAndLeavesTheTaskRunning) {
  auto lock = std::make_shared<AsyncLock<int>>(0);
  Runtime runtime(4);
  auto hold = lock->try_lock();
  JoinHandle task = runtime.spawn(wait_for_lock(lock));

  // The lock is still held, so a 20ms limit lets the join give up while the task stays queued.
  EXPECT_EQ(run_blocking(runtime, task.join_for(20ms)), JoinStatus::timed_out);
  EXPECT_FALSE(task.is_finished());

  hold.reset();
  EXPECT_EQ(run_blocking(runtime, task.join_for(1h)), JoinStatus::completed);
  // A zero limit on a finished task still reports completed, not timed_out.
  EXPECT_EQ(run_blocking(runtime, task.join_for(0ms)), JoinStatus::completed);
  EXPECT_EQ(**lock->try_lock(), 1);
}

TEST(Task, DroppingTheHandleDetachesTheTask) {
  auto lock = std::make_shared<AsyncLock<int>>(0);
  Runtime runtime(4);
  auto hold = lock->try_lock();
  // The handle is discarded at once, yet the task keeps running and later increments the value to
  // 1.
  runtime.spawn(wait_for_lock(lock));
  ASSERT_TRUE(eventually([&] { return lock->waiting() == 1; }));
  hold.reset();
  ASSERT_TRUE(eventually([&] {
    auto guard = lock->try_lock();
    return guard && **guard == 1;
  }));
}

asio::awaitable<void> throw_after_a_wait() {
  co_await sleep_for(1ms);
  throw std::runtime_error("broken");
}

TEST(Task, AnExceptionEndsOnlyItsTaskAsFailed) {
  Runtime runtime(2);
  JoinHandle task = runtime.spawn(throw_after_a_wait());
  EXPECT_EQ(run_blocking(runtime, task.join()), JoinStatus::failed);
  // A default-constructed handle joins as completed.
  EXPECT_EQ(run_blocking(runtime, JoinHandle().join()), JoinStatus::completed);
  // A failed task leaves the runtime able to run new ones.
  JoinHandle next = runtime.spawn(sleep_for(1ms));
  EXPECT_EQ(run_blocking(runtime, next.join()), JoinStatus::completed);
}

asio::awaitable<void> sleep_long(std::atomic<bool>& unwound) {
  Sentinel sentinel(unwound);
  co_await sleep_for(1h);
}

asio::awaitable<void> lock_and_mark(std::shared_ptr<AsyncLock<int>> lock,
                                    std::atomic<bool>& unwound) {
  Sentinel sentinel(unwound);
  auto guard = co_await lock->lock();
}

TEST(Runtime, ShutdownAbortsLiveTasksAndUnwindsThem) {
  auto lock = std::make_shared<AsyncLock<int>>(0);
  // The lock is held past the runtime's lifetime, so the waiter can never get it and is still
  // queued at shutdown.
  auto hold = lock->try_lock();
  std::atomic<bool> sleeper_unwound = false;
  std::atomic<bool> waiter_unwound = false;
  {
    Runtime runtime(2);
    runtime.spawn(sleep_long(sleeper_unwound));
    runtime.spawn(lock_and_mark(lock, waiter_unwound));
    ASSERT_TRUE(eventually([&] { return lock->waiting() == 1; }));
  }
  // The runtime was destroyed at the end of the inner scope, and both sentinels must have fired by
  // then.
  EXPECT_TRUE(sleeper_unwound);
  EXPECT_TRUE(waiter_unwound);
  EXPECT_EQ(lock->waiting(), 0u);
}

}  // namespace
}  // namespace tallowick::runtime
