#pragma once
// A request to stop, shared between whoever may ask for it and the task that
// should honour it. Copies share one state: cancelling any copy cancels all.
// Cancelling and checking are safe from any thread; a check never waits.

#include <atomic>
#include <memory>

namespace tallowick::runtime {

class CancellationToken {
 public:
  CancellationToken() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
  // Copying is cloning; a move copies too, so no handle is ever left empty.
  CancellationToken(const CancellationToken&) = default;
  CancellationToken& operator=(const CancellationToken&) = default;

  // Another handle on the same state.
  CancellationToken clone() const { return *this; }

  void cancel() const { cancelled_->store(true, std::memory_order_release); }
  bool is_cancelled() const { return cancelled_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace tallowick::runtime
