#pragma once
// Runs a blocking call (one that waits for a device or its driver as long as
// they take) on a thread of its own, so that it never holds up a worker of
// the runtime, nor the tasks that the worker serves.
//
//   auto open = [settings, held]() mutable { return open_device(settings, held); };
//   Expected<Expected<OpenedPort>, std::error_code> opened =
//       co_await run_blocking(std::move(open));
//   if (!opened) { /* no thread could be started: the call did not run */ }
//
// The task waits for the call as for any other wait of the runtime: a time
// limit abandons the wait where it stands, and an abort stops the task there.
// The call itself cannot be stopped: it runs to its end alone, and its
// result is then dropped. An exception of the call is rethrown in the task.

#include <memory>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/expected.h"
#include "platform/runtime/detail/abort_check.h"
#include "platform/runtime/detail/blocking_call.h"

namespace tallowick::runtime {

// Name the call before the co_await, as a local moved in: GCC 12 breaks the
// captures of a lambda that is made inside a co_await expression.
template <typename F>
asio::awaitable<Expected<std::invoke_result_t<F>, std::error_code>> run_blocking(F call) {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_void_v<R>, "a blocking call gives its result back");
  auto state = std::make_shared<detail::BlockingCall<R>>();
  auto executor = co_await asio::this_coro::executor;
  auto [ec] = co_await detail::async_run_blocking(
      state, std::move(call), executor, asio::experimental::as_tuple(asio::use_awaitable));
  auto cancellation = co_await asio::this_coro::cancellation_state;
  detail::throw_if_aborted(cancellation);
  if (ec == asio::error::operation_aborted) {
    throw std::system_error(ec);
  }
  if (ec) {
    co_return Unexpected(ec);
  }
  co_return state->take();
}

}  // namespace tallowick::runtime
