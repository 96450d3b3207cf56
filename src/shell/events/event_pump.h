#pragma once
// Carries events and channel messages from the delivery queue to the pages:
// at most one drain per frame, one script per page with everything that
// waited, in push order, and no new script while one still runs (see
// DeliveryPacing). The one exception is `flush`, before the answer to a
// call: what waits then goes out at once, even while a script runs, so that
// the page gets it before the answer.

#include <functional>
#include <memory>
#include <string>

#include "shell/core/page_ref.h"
#include "shell/events/delivery_pacing.h"
#include "shell/events/delivery_queue.h"
#include "shell/events/event_registry.h"

namespace tallowick::shell {

class EventPump : public std::enable_shared_from_this<EventPump> {
 public:
  // Runs a script in the page (main thread), then calls `done` once, on the
  // main thread: when the script has run, or at once when the page has gone.
  using Evaluate = std::function<void(const PageRef& page, const std::string& script,
                                      std::function<void()> done)>;

  static std::shared_ptr<EventPump> create(const EventRegistry& registry, Evaluate evaluate);

  const std::shared_ptr<DeliveryQueue>& queue() const { return queue_; }

  // Hands the pages everything that waits, now (main thread), whether or
  // not a script still runs. Runs before the answer to a call goes out, so
  // that the page gets what was sent to it before the answer first.
  void flush();

 private:
  using Step = void (EventPump::*)();

  EventPump(const EventRegistry& registry, Evaluate evaluate)
      : registry_(registry), evaluate_(std::move(evaluate)) {}
  // Runs `step` on the main loop after `delay` (from any thread).
  void later(DeliveryPacing::Clock::duration delay, Step step);
  void waiting();  // main thread, from here on
  void drain();
  void deliver(std::size_t limit);
  void ran();

  const EventRegistry& registry_;
  Evaluate evaluate_;
  std::shared_ptr<DeliveryQueue> queue_;
  DeliveryPacing pacing_;
};

}  // namespace tallowick::shell
