/*
 * Queues "serial-data" payloads under a mutex and checks them on a thread of its own. That thread
 * parses the numbers of each payload's "bytes" array and compares them with the pattern at a
 * running stream index. Emit only queues: the verifier wakes, sleeps 1 ms to let more arrive,
 * swaps the whole queue out and checks it outside the lock. The counters are atomics, so other
 * threads can read them while checking goes on.
 */
#include "verifying_sink.h"

#include <chrono>
#include <utility>

#include "byte_pattern.h"

namespace tallowick::bench {

// verifier_ is declared last, so the thread starts only after the mutex, queue and counters are
// constructed.
VerifyingSink::VerifyingSink() : verifier_([this] { verify_all(); }) {}

// stopping_ is set under the lock so the waiting thread cannot miss it. The verifier returns only
// on an empty queue, so payloads still pending are checked before the join completes.
VerifyingSink::~VerifyingSink() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  arrived_.notify_one();
  verifier_.join();
}

void VerifyingSink::emit(std::string_view event, std::string payload_json,
                         const std::optional<shell::PageRef>&) {
  if (event != "serial-data") {
    return;
  }
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = pending_.empty();
    pending_.push_back(std::move(payload_json));
  }
  // Only the first payload of a batch wakes the verifier.
  if (first) {
    arrived_.notify_one();
  }
}

void VerifyingSink::verify_all() {
  std::vector<std::string> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Wakes on payloads or on stop. A stop with payloads left falls through and still checks
      // them.
      arrived_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) {
        return;
      }
    }
    // Lets a batch gather, so that the emitting thread seldom wakes this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
    }
    for (const std::string& payload : batch) {
      verify(payload);
    }
    batch.clear();
  }
}

void VerifyingSink::verify(const std::string& payload) {
  constexpr std::string_view kBytes = "\"bytes\":[";
  const std::size_t start = payload.find(kBytes);
  // A payload without a bytes array counts as one misplaced byte and no event.
  if (start == std::string::npos) {
    misplaced_.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  std::uint64_t misplaced = 0;
  unsigned value = 0;
  bool in_number = false;
  // For "bytes":[12,7], the digits build 12, the comma checks it at index n, then 7 is checked at
  // n+1 when ']' arrives and the loop ends.
  for (std::size_t i = start + kBytes.size(); i < payload.size(); ++i) {
    const char c = payload[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<unsigned>(c - '0');
      in_number = true;
      continue;
    }
    if (in_number) {
      misplaced += value != pattern_byte(next_index_) ? 1 : 0;
      ++next_index_;
      value = 0;
      in_number = false;
    }
    if (c == ']') {
      break;
    }
  }
  misplaced_.fetch_add(misplaced, std::memory_order_acq_rel);
  events_.fetch_add(1, std::memory_order_acq_rel);
  // Stored rather than added, since next_index_ is already the running total over all payloads.
  bytes_.store(next_index_, std::memory_order_release);
}

}  // namespace tallowick::bench
