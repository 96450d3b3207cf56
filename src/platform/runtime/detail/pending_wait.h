#pragma once
// One suspended wait of a queue (a lock request, a join): the waiter's
// completion handler, kept until the wait is granted or dropped.

#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>

namespace tallowick::runtime::detail {

template <typename... Args>
class PendingWait {
 public:
  explicit PendingWait(std::uint64_t id) : id_(id) {}
  PendingWait(const PendingWait&) = delete;
  PendingWait& operator=(const PendingWait&) = delete;
  virtual ~PendingWait() = default;

  std::uint64_t id() const { return id_; }

  // Resumes the waiter on its own executor, never inline on the caller's
  // thread. Called at most once, outside the owner's mutex.
  virtual void complete(std::error_code ec, Args... args) = 0;

 private:
  std::uint64_t id_;
};

template <typename Handler, typename... Args>
class PendingWaitFor final : public PendingWait<Args...> {
 public:
  // `fallback` runs the handler when it names no executor of its own.
  PendingWaitFor(std::uint64_t id, Handler handler, const asio::any_io_executor& fallback)
      : PendingWait<Args...>(id),
        handler_(std::move(handler)),
        work_(asio::prefer(asio::any_io_executor(asio::get_associated_executor(handler_, fallback)),
                           asio::execution::outstanding_work.tracked)) {}

  void complete(std::error_code ec, Args... args) override {
    auto executor = std::move(work_);
    asio::post(executor, [handler = std::move(handler_), ec, ... args = std::move(args)]() mutable {
      std::move(handler)(ec, std::move(args)...);
    });
  }

 private:
  Handler handler_;
  asio::any_io_executor work_;  // keeps the runtime alive while the waiter sleeps
};

template <typename... Args, typename Handler>
std::unique_ptr<PendingWait<Args...>> make_pending_wait(std::uint64_t id, Handler handler,
                                                        const asio::any_io_executor& fallback) {
  return std::make_unique<PendingWaitFor<Handler, Args...>>(id, std::move(handler), fallback);
}

}  // namespace tallowick::runtime::detail
