#include "platform/runtime/blocking_call.h"

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/runtime/runtime.h"
#include "platform/runtime/time_limit.h"
#include "test_support.h"

namespace tallowick::runtime {
namespace {

using namespace testing;

// A call that blocks its thread until the test opens the gate.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> open = opened.get_future().share();

  ~Gate() { release(); }
  void release() {
    if (!released.exchange(true)) {
      opened.set_value();
    }
  }
  std::atomic<bool> released = false;
};

struct CallSeen {
  std::thread::id worker;
  std::thread::id call;
  std::string result;
};

asio::awaitable<CallSeen> wait_for_blocked_call(std::shared_future<void> open) {
  CallSeen seen;
  seen.worker = std::this_thread::get_id();
  auto call = [open, &seen] {
    seen.call = std::this_thread::get_id();
    open.wait();
    return std::string("done");
  };
  auto ran = co_await run_blocking(std::move(call));
  seen.result = ran ? *ran : ran.error().message();
  co_return seen;
}

asio::awaitable<int> quick_task() {
  co_await sleep_for(1ms);
  co_return 7;
}

TEST(RunBlocking, TheCallHoldsUpNoWorkerAndItsResultComesBack) {
  Gate gate;
  Runtime runtime(1);
  auto promise = std::make_shared<std::promise<CallSeen>>();
  auto seen = promise->get_future();
  runtime.spawn(fulfil(wait_for_blocked_call(gate.open), promise));

  // The only worker is free while the call blocks.
  EXPECT_EQ(run_blocking(runtime, quick_task()), 7);
  EXPECT_EQ(seen.wait_for(50ms), std::future_status::timeout);

  gate.release();
  ASSERT_EQ(seen.wait_for(kLiveness), std::future_status::ready);
  const CallSeen result = seen.get();
  EXPECT_EQ(result.result, "done");
  EXPECT_NE(result.call, result.worker);
}

// Answers the text of what the call threw. The exception is caught in the
// task, on its worker: handing it on to the test thread would share one
// exception object between two threads through the standard library's
// reference count, which ThreadSanitizer cannot see.
asio::awaitable<std::string> what_the_call_threw() {
  try {
    auto ran = co_await run_blocking([]() -> int { throw std::runtime_error("driver gone"); });
    co_return "no exception: " + std::to_string(ran ? *ran : -1);
  } catch (const std::runtime_error& error) {
    co_return error.what();
  }
}

TEST(RunBlocking, AnExceptionOfTheCallReachesTheTask) {
  Runtime runtime(1);
  EXPECT_EQ(run_blocking(runtime, what_the_call_threw()), "driver gone");
}

// Counts how many of its kind are alive: shows that an abandoned result is
// dropped once the call ends.
struct Counted {
  explicit Counted(std::shared_ptr<std::atomic<int>> alive) : alive(std::move(alive)) {
    ++*this->alive;
  }
  Counted(Counted&& other) noexcept : Counted(other.alive) {}
  Counted(const Counted&) = delete;
  ~Counted() { --*alive; }
  std::shared_ptr<std::atomic<int>> alive;
};

asio::awaitable<bool> blocked_call_under(Duration limit, std::shared_future<void> open,
                                         std::shared_ptr<std::atomic<int>> alive,
                                         std::shared_ptr<std::atomic<bool>> ended) {
  auto call = [open, alive, ended] {
    open.wait();
    Counted result(alive);
    *ended = true;
    return result;
  };
  auto ran = co_await with_timeout(limit, run_blocking(std::move(call)));
  co_return ran.has_value();
}

TEST(RunBlocking, ATimeLimitAbandonsTheWaitAndTheCallEndsAlone) {
  Gate gate;
  Runtime runtime(1);
  auto alive = std::make_shared<std::atomic<int>>(0);
  auto ended = std::make_shared<std::atomic<bool>>(false);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(run_blocking(runtime, blocked_call_under(50ms, gate.open, alive, ended)));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
  EXPECT_FALSE(*ended);

  gate.release();
  ASSERT_TRUE(eventually([&] { return ended->load() && *alive == 0; }));
}

}  // namespace
}  // namespace tallowick::runtime
