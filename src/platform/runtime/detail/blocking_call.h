#pragma once
// The machinery of run_blocking: a call on a thread of its own as an Asio
// operation that the waiting task can abandon.

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>

#include "platform/runtime/detail/pending_wait.h"

namespace tallowick::runtime::detail {

// Where a blocking call's thread and the task that waits for it meet. The
// task is resumed once: when the call has ended, or earlier when its wait is
// cancelled or no thread could be started.
template <typename R>
class BlockingCall : public std::enable_shared_from_this<BlockingCall<R>> {
 public:
  template <typename Handler>
  void wait(Handler handler, const asio::any_io_executor& fallback) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    {
      std::lock_guard lock(mutex_);
      waiter_ = make_pending_wait<>(0, std::move(handler), fallback);
    }
    if (slot.is_connected()) {
      slot.template emplace<StopOnCancel>(this->weak_from_this());
    }
  }

  // On the call's thread, when the call has ended.
  void succeed(R value) {
    std::unique_lock lock(mutex_);
    value_.emplace(std::move(value));
    resume(lock, std::error_code());
  }
  void fail(std::exception_ptr error) {
    std::unique_lock lock(mutex_);
    error_ = std::move(error);
    resume(lock, std::error_code());
  }

  // Resumes the task without the call's result.
  void stop_waiting(std::error_code ec) {
    std::unique_lock lock(mutex_);
    resume(lock, ec);
  }

  // The call's result, once the task was resumed without an error. An
  // exception leaves the state with it, so that its last holder is the task.
  R take() {
    std::unique_lock lock(mutex_);
    if (error_) {
      auto error = std::move(error_);
      lock.unlock();
      std::rethrow_exception(std::move(error));
    }
    return std::move(*value_);
  }

 private:
  // Resumes the task, if it still waits, once the mutex is let go.
  void resume(std::unique_lock<std::mutex>& lock, std::error_code ec) {
    auto waiter = std::move(waiter_);
    lock.unlock();
    if (waiter) {
      waiter->complete(ec);
    }
  }

  struct StopOnCancel {
    explicit StopOnCancel(std::weak_ptr<BlockingCall> waited) : call(std::move(waited)) {}
    std::weak_ptr<BlockingCall> call;
    void operator()(asio::cancellation_type_t type) const {
      if (type == asio::cancellation_type::none) {
        return;
      }
      if (auto strong = call.lock()) {
        strong->stop_waiting(asio::error::operation_aborted);
      }
    }
  };

  std::mutex mutex_;
  std::unique_ptr<PendingWait<>> waiter_;
  std::optional<R> value_;
  std::exception_ptr error_;
};

// Starts `call` on a thread of its own as an Asio operation that completes
// with (error) on the waiting task's executor.
template <typename R, typename F, typename Token>
auto async_run_blocking(std::shared_ptr<BlockingCall<R>> state, F call,
                        asio::any_io_executor executor, Token&& token) {
  return asio::async_initiate<Token, void(std::error_code)>(
      [](auto handler, std::shared_ptr<BlockingCall<R>> shared, F f,
         const asio::any_io_executor& fallback) {
        shared->wait(std::move(handler), fallback);
        try {
          std::thread([shared, f = std::move(f)]() mutable {
            // An exception is handed over outside the handler, so that this
            // thread lets go of it as it hands it over and never after: the
            // task that rethrows it is its last holder. (A reference dropped
            // here later would be ordered with the task's reads only through
            // the standard library's own count, which ThreadSanitizer cannot
            // see.)
            std::exception_ptr error;
            try {
              shared->succeed(f());
              return;
            } catch (...) {
              error = std::current_exception();
            }
            shared->fail(std::move(error));
          }).detach();
        } catch (const std::system_error& error) {
          shared->stop_waiting(error.code());
        }
      },
      token, std::move(state), std::move(call), std::move(executor));
}

}  // namespace tallowick::runtime::detail
