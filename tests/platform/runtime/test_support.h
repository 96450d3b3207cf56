#pragma once
// Helpers of the runtime tests: waiting on the test thread for what tasks do.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "eventually.h"
#include "platform/runtime/runtime.h"

namespace tallowick::runtime::testing {

using namespace std::chrono_literals;

// Generous: these bound liveness, never measure speed.
inline constexpr auto kLiveness = 20s;

// Polls until `done` holds; false if it never does within the liveness limit.
inline bool eventually(const std::function<bool()>& done) {
  return test_support::eventually(done, kLiveness);
}

// A plain timer wait: a wait of the kind a task would do.
inline asio::awaitable<void> sleep_for(Duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

// Sets its flag when destroyed: shows that a task's frame has unwound.
class Sentinel {
 public:
  explicit Sentinel(std::atomic<bool>& destroyed) : destroyed_(destroyed) {}
  Sentinel(const Sentinel&) = delete;
  Sentinel& operator=(const Sentinel&) = delete;
  ~Sentinel() { destroyed_ = true; }

 private:
  std::atomic<bool>& destroyed_;
};

template <typename T>
asio::awaitable<void> fulfil(asio::awaitable<T> task, std::shared_ptr<std::promise<T>> promise) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      promise->set_value();
    } else {
      T value = co_await std::move(task);
      promise->set_value(std::move(value));
    }
  } catch (...) {
    promise->set_exception(std::current_exception());
  }
}

// Runs `task` as a task of `runtime` and hands its result to the test thread.
template <typename T>
T run_blocking(Runtime& runtime, asio::awaitable<T> task) {
  auto promise = std::make_shared<std::promise<T>>();
  auto result = promise->get_future();
  runtime.spawn(fulfil(std::move(task), promise));
  if (result.wait_for(kLiveness) != std::future_status::ready) {
    throw std::runtime_error("the task did not finish");
  }
  return result.get();
}

}  // namespace tallowick::runtime::testing
