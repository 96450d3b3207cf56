#pragma once
// Waiting in a queue for what an owner grants: a lock to its next holder,
// the end of a task to the tasks that join it. A wait is granted at once when
// the owner can, or else queued in arrival order until the owner grants it; a
// queued wait that is cancelled (its task aborted, its time limit run out)
// leaves the queue. A granted wait resumes on its own executor, never inline
// on the thread that granted it.
//
// The owner derives from QueuedWait<Owner, Grant> and from
// std::enable_shared_from_this<Owner>, keeps the state that decides grants
// under `mutex_` and supplies, as a friend of this class,
//   std::optional<Grant> grant_at_once();   // called with `mutex_` held
//   static constexpr bool kGrantsWithoutSuspending;
// With kGrantsWithoutSuspending a wait that can be granted at once goes on
// without suspending; without it every wait suspends, so that it is a point
// at which an abort of the waiting task lands.
// Its own operations grant queued waits: under `mutex_` they take them from
// `queue_`, and outside it they complete them.
//
// The members are defined in queued_wait_impl.h; each owner's source file
// instantiates them explicitly for its own Grant.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "platform/runtime/detail/wait_queue.h"
#include "platform/runtime/timed.h"

namespace tallowick::runtime::detail {

template <typename Owner, typename Grant>
class QueuedWait {
 public:
  // Waits for as long as it takes. An abort of the waiting task throws
  // operation_aborted; a grant that raced with it is dropped.
  static asio::awaitable<Grant> wait(std::shared_ptr<Owner> owner);
  // Waits at most `limit`; when the time runs out the wait leaves the queue.
  static asio::awaitable<Timed<Grant>> wait_for(std::shared_ptr<Owner> owner, Duration limit);

  // The grant when the owner can give it now; never waits, never queues.
  std::optional<Grant> try_grant();

  // Number of waits in the queue.
  std::size_t waiting() const;

 protected:
  QueuedWait() = default;
  QueuedWait(const QueuedWait&) = delete;
  QueuedWait& operator=(const QueuedWait&) = delete;
  ~QueuedWait() = default;

  mutable std::mutex mutex_;
  WaitQueue<Grant> queue_;

 private:
  struct DropOnCancel;

  // A wait in the queue as an Asio operation completing with (error, grant).
  template <typename Token>
  static auto async_wait(std::shared_ptr<QueuedWait> waits, asio::any_io_executor executor,
                         Token&& token);
  // Grants at once or queues a wait that completes with (error, grant).
  template <typename Handler>
  void enqueue(Handler handler, const asio::any_io_executor& executor);
  // Takes wait `id` out of the queue (it was cancelled) and ends it with
  // operation_aborted.
  void drop_wait(std::uint64_t id);

  Owner& owner() { return static_cast<Owner&>(*this); }
};

}  // namespace tallowick::runtime::detail
