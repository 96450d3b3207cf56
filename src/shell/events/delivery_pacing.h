#pragma once
// When the event pump hands the pages what waits: at most once per frame,
// at once when the last hand-over was a frame or more ago, and never while
// a delivery script is still running in a page, so that a busy page gets
// everything that waited in its next script instead of a queue of scripts.
// Bookkeeping only: the pump supplies the clock and the timer. Main thread.

#include <chrono>
#include <cstddef>
#include <optional>

namespace tallowick::shell {

class DeliveryPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kFrame = std::chrono::milliseconds(16);

  // Deliveries wait. Answers the delay after which to drain, when a timer
  // is to be set now; nothing while one is set or a script still runs.
  std::optional<Clock::duration> waiting(Clock::time_point now);
  // The timer fired: the pump drains now.
  void draining(Clock::time_point now);
  // A delivery script went to a page.
  void sent() { ++running_; }
  // A delivery script has run (or was dropped). Answers as waiting() does.
  std::optional<Clock::duration> ran(Clock::time_point now);

 private:
  std::optional<Clock::duration> arm(Clock::time_point now);

  bool waiting_ = false;
  bool armed_ = false;
  std::size_t running_ = 0;
  std::optional<Clock::time_point> last_drain_;
};

}  // namespace tallowick::shell
