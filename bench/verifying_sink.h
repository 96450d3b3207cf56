#pragma once
// The event sink of the benchmark. Like the shell's, it hands each payload
// to a thread of its own, which reads the bytes back out of every
// "serial-data" payload and checks them against the flood's pattern.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/core/invocation.h"

namespace tallowick::bench {

class VerifyingSink : public shell::EventSink {
 public:
  VerifyingSink();
  VerifyingSink(const VerifyingSink&) = delete;
  VerifyingSink& operator=(const VerifyingSink&) = delete;
  ~VerifyingSink() override;

  void emit(std::string_view event, std::string payload_json,
            const std::optional<shell::PageRef>& page) override;

  std::uint64_t bytes() const { return bytes_.load(std::memory_order_acquire); }
  std::uint64_t events() const { return events_.load(std::memory_order_acquire); }
  // Bytes that differ from the pattern at their position in the stream.
  std::uint64_t misplaced() const { return misplaced_.load(std::memory_order_acquire); }

 private:
  void verify_all();
  void verify(const std::string& payload);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> pending_;
  bool stopping_ = false;

  std::uint64_t next_index_ = 0;  // verifier thread only
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> events_{0};
  std::atomic<std::uint64_t> misplaced_{0};
  std::thread verifier_;
};

}  // namespace tallowick::bench
