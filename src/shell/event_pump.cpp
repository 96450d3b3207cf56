#include "shell/event_pump.h"

#include <glib.h>

#include <limits>

#include "shell/delivery_batches.h"

namespace tallowick::shell {
namespace {

// Deliveries per drain. A stream at full speed (1.2 MB/s in 512-byte
// chunks, about 2,400 events/s) fills a frame with some 40; this lets a
// page that fell behind catch up at over ten times that rate, while one
// script stays small enough for the page to handle within a frame or two.
constexpr std::size_t kBatchLimit = 500;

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
