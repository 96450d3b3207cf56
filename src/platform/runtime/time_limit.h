#pragma once
// A time limit around any wait of a task.
//
//   // An Asio operation, started with `deferred`:
//   auto read = co_await with_timeout(200ms, port.async_read_some(buffer, deferred));
//   if (!read) { /* the time ran out; nothing was read */ }
//   auto [ec, n] = *read;
//
//   // A coroutine:
//   Timed<Expected<void>> sent = co_await with_timeout(5s, write_to_port(port, bytes));
//
// When the time runs out the wait is abandoned where it stands: the operation
// is cancelled, a coroutine is cancelled at its current wait and unwound (a
// queued lock request leaves its queue, a held lock is released, a join wait
// lets go). An operation keeps its own result whenever it produced one, even
// if the time ran out at the same moment: a read that had already taken bytes
// hands them over instead of reporting the time-out, so no byte is lost. A
// coroutine's result counts only when it ended before the time ran out.
//
// An aborted task never resumes after the wait: the wait throws
// operation_aborted and the task unwinds.

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/error.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/runtime/detail/abort_check.h"
#include "platform/runtime/timed.h"

namespace tallowick::runtime {

// The completion token that turns an Asio operation into one that
// `with_timeout` can run.
inline constexpr asio::experimental::deferred_t deferred{};

namespace detail {

template <typename Signature>
struct SignatureResult;

template <typename R, typename... Args>
struct SignatureResult<R(Args...)> {
  using type = std::tuple<std::decay_t<Args>...>;
};

// The arguments an operation completes with, as a tuple.
template <typename Op>
using OperationResult = typename SignatureResult<
    typename asio::experimental::detail::parallel_op_signature<Op>::type>::type;

// True when an operation that was cancelled nevertheless produced a result
// of its own: it ended in some other way than by the cancellation, or it had
// transferred bytes before it.
template <typename... Rest>
bool produced_result(const std::tuple<std::error_code, Rest...>& result) {
  if (std::get<0>(result) != asio::error::operation_aborted) {
    return true;
  }
  if constexpr (sizeof...(Rest) > 0) {
    if constexpr (std::is_same_v<std::tuple_element_t<1, std::tuple<std::error_code, Rest...>>,
                                 std::size_t>) {
      return std::get<1>(result) > 0;
    }
  }
  return false;
}

// Elements 1..N of a parallel group's outcome: the first operation's
// arguments, between the completion order and the timer's error.
template <typename Outcome, std::size_t... I>
auto first_operation_result(Outcome& outcome, std::index_sequence<I...>) {
  return std::tuple<std::tuple_element_t<I + 1, Outcome>...>(
      std::move(std::get<I + 1>(outcome))...);
}

template <typename T>
struct IsAwaitable : std::false_type {};
template <typename T, typename Executor>
struct IsAwaitable<asio::awaitable<T, Executor>> : std::true_type {};

// The outcome of an operation under a limit. Spelled as a trait so that
// naming it for a coroutine (which the other overload takes) is no error.
template <typename Op>
struct TimedOperation {
  using type = Timed<OperationResult<Op>>;
};
template <typename T, typename Executor>
struct TimedOperation<asio::awaitable<T, Executor>> {
  using type = Timed<T>;
};

// A coroutine's result as a default-constructible value (what a deferred
// co_spawn completes with); a void coroutine yields an empty marker.
template <typename T>
struct Held {
  using type = std::optional<T>;
};
template <>
struct Held<void> {
  using type = std::optional<std::monostate>;
};

template <typename T>
asio::awaitable<typename Held<T>::type> hold_result(asio::awaitable<T> task) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    co_return std::monostate{};
  } else {
    T value = co_await std::move(task);
    co_return std::optional<T>(std::move(value));
  }
}

}  // namespace detail

// Runs an Asio operation (started with the `deferred` token) under a limit.
// Yields the operation's completion arguments as a tuple, or TimedOut.
template <typename Op>
requires(!detail::IsAwaitable<Op>::value)
    asio::awaitable<typename detail::TimedOperation<Op>::type> with_timeout(Duration limit,
                                                                            Op operation) {
  using Result = detail::OperationResult<Op>;
  static_assert(std::is_same_v<std::tuple_element_t<0, Result>, std::error_code>,
                "with_timeout wraps operations that complete with an error code first");

  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor, limit);
  auto outcome = co_await asio::experimental::make_parallel_group(std::move(operation),
                                                                  timer.async_wait(deferred))
                     .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  auto state = co_await asio::this_coro::cancellation_state;
  detail::throw_if_aborted(state);

  const bool operation_first = std::get<0>(outcome)[0] == 0;
  Result result = detail::first_operation_result(
      outcome, std::make_index_sequence<std::tuple_size_v<Result>>());
  if (operation_first || detail::produced_result(result)) {
    co_return result;
  }
  co_return timed_out();
}

// Runs a coroutine of the same task under a limit, on the task's executor.
// Yields the coroutine's result, or TimedOut once the coroutine, cancelled at
// its current wait, has unwound. An exception of the coroutine passes through.
template <typename T>
asio::awaitable<Timed<T>> with_timeout(Duration limit, asio::awaitable<T> task) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor, limit);
  auto outcome = co_await asio::experimental::make_parallel_group(
                     asio::co_spawn(executor, detail::hold_result(std::move(task)), deferred),
                     timer.async_wait(deferred))
                     .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  auto state = co_await asio::this_coro::cancellation_state;
  detail::throw_if_aborted(state);
  if (std::get<0>(outcome)[0] != 0) {
    co_return timed_out();
  }
  if (std::get<1>(outcome)) {
    std::rethrow_exception(std::get<1>(outcome));
  }
  if constexpr (std::is_void_v<T>) {
    co_return Timed<void>();
  } else {
    co_return std::move(*std::get<2>(outcome));
  }
}

}  // namespace tallowick::runtime
