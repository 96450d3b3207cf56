// The native half of event delivery: what emitting a "serial-data" event
// costs the reader's thread, and what turning waiting events into the
// pages' delivery scripts costs the main thread, per event, for small and
// full-speed chunks.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "byte_pattern.h"
#include "main/core/data_event_json.h"
#include "shell/events/delivery_batches.h"
#include "shell/events/delivery_queue.h"
#include "shell/events/event_registry.h"
#include "shell/events/queue_event_sink.h"

namespace tallowick::bench {
namespace {

constexpr std::size_t kEvents = 20'000;
constexpr std::size_t kDrainLimit = 4096;  // the pump's bound

double thread_cpu_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

std::vector<std::string> payloads(std::size_t chunk) {
  std::vector<std::string> out;
  out.reserve(kEvents);
  std::vector<std::uint8_t> bytes(chunk);
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < kEvents; ++i) {
    for (auto& b : bytes) b = pattern_byte(at++);
    out.push_back(core::serialize_data_event(bytes, 1'700'000'000'000 + i));
  }
  return out;
}

void run(std::size_t chunk) {
  auto events = payloads(chunk);
  auto queue = std::make_shared<shell::DeliveryQueue>(nullptr);
  shell::QueueEventSink sink(queue);
  // A session's events are for the page that opened it.
  const std::optional<shell::PageRef> page = shell::PageRef{"main", 1};
  double emit_ns = 0;
  std::thread reader([&] {
    const double start = thread_cpu_ns();
    for (auto& payload : events) sink.emit("serial-data", std::move(payload), page);
    emit_ns = thread_cpu_ns() - start;
  });
  reader.join();

  shell::EventRegistry registry;
  registry.listen("serial-data", *page, 1);
  std::size_t script_bytes = 0;
  const double start = thread_cpu_ns();
  for (auto batch = queue->drain(kDrainLimit); !batch.empty(); batch = queue->drain(kDrainLimit)) {
    for (const auto& [page, script] : shell::delivery_scripts(std::move(batch), registry)) {
      script_bytes += script.size();
    }
  }
  const double script_ns = thread_cpu_ns() - start;
  std::printf(
      "RESULT delivery chunk=%zu emit_ns_per_event=%.0f script_ns_per_event=%.0f "
      "script_bytes_per_event=%.0f\n",
      chunk, emit_ns / kEvents, script_ns / kEvents, static_cast<double>(script_bytes) / kEvents);
}

}  // namespace
}  // namespace tallowick::bench

int main() {
  for (const std::size_t chunk : {16, 512}) tallowick::bench::run(chunk);
  return 0;
}
