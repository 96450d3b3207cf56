#include "shell/events/event_pump.h"

#include <glib.h>

#include <limits>

#include "shell/events/delivery_batches.h"

namespace tallowick::shell {
namespace {

// Deliveries per drain. A drain takes what arrived while the page handled
// the last script, so a page that is slower per event gets larger batches
// (and fewer renders) until it keeps up: under a full-speed stream (1.2 MB/s
// in 512-byte chunks, about 2,400 events/s) a page that needed some 0.4 ms
// per event caught up 1.7 s after 10 s of it with this bound, and 22 s after
// with a bound of 500, falling further behind for as long as the stream ran.
// The bound only caps one script after a long stall: some 14 MB, 1.7 s of
// such a stream.
constexpr std::size_t kBatchLimit = 4096;

struct Scheduled {
  std::weak_ptr<EventPump> pump;
  void (EventPump::*step)();
};

}  // namespace

std::shared_ptr<EventPump> EventPump::create(const EventRegistry& registry, Evaluate evaluate) {
  std::shared_ptr<EventPump> pump(new EventPump(registry, std::move(evaluate)));
  // Runs on the pushing thread when work arrives or stays behind.
  pump->queue_ = std::make_shared<DeliveryQueue>([weak = std::weak_ptr<EventPump>(pump)] {
    if (auto self = weak.lock()) self->later({}, &EventPump::waiting);
  });
  return pump;
}

void EventPump::later(DeliveryPacing::Clock::duration delay, Step step) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(ms),
      [](gpointer data) -> gboolean {
        const auto* scheduled = static_cast<Scheduled*>(data);
        if (auto self = scheduled->pump.lock()) ((*self).*(scheduled->step))();
        return G_SOURCE_REMOVE;
      },
      new Scheduled{weak_from_this(), step},
      [](gpointer data) { delete static_cast<Scheduled*>(data); });
}

void EventPump::waiting() {
  if (const auto delay = pacing_.waiting(DeliveryPacing::Clock::now())) {
    later(*delay, &EventPump::drain);
  }
}

void EventPump::drain() {
  pacing_.draining(DeliveryPacing::Clock::now());
  deliver(kBatchLimit);
}

void EventPump::flush() {
  deliver(std::numeric_limits<std::size_t>::max());
}

void EventPump::deliver(std::size_t limit) {
  for (const auto& [page, script] : delivery_scripts(queue_->drain(limit), registry_)) {
    pacing_.sent();
    evaluate_(page, script, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->ran();
    });
  }
}

void EventPump::ran() {
  if (const auto delay = pacing_.ran(DeliveryPacing::Clock::now())) {
    later(*delay, &EventPump::drain);
  }
}

}  // namespace tallowick::shell
