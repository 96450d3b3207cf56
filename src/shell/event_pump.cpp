#include "shell/event_pump.h"

#include <glib.h>

#include "shell/delivery_batches.h"

namespace tallowick::shell {
namespace {

// Enough to keep the page fed at full rate, small enough that one turn of
// the main loop stays short.
constexpr std::size_t kBatchLimit = 500;

}  // namespace

std::shared_ptr<EventPump> EventPump::create(const EventRegistry& registry, Evaluate evaluate) {
  std::shared_ptr<EventPump> pump(new EventPump(registry, std::move(evaluate)));
  pump->queue_ = std::make_shared<DeliveryQueue>([weak = std::weak_ptr<EventPump>(pump)] {
    if (auto self = weak.lock()) self->schedule();
  });
  return pump;
}

void EventPump::schedule() {
  // An idle source of the main context, also when called on the main thread
  // itself: events emitted there are batched like all others.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        if (auto self = static_cast<std::weak_ptr<EventPump>*>(data)->lock()) self->drain();
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<EventPump>(weak_from_this()),
      [](gpointer data) { delete static_cast<std::weak_ptr<EventPump>*>(data); });
}

void EventPump::drain() {
  const auto deliveries = queue_->drain(kBatchLimit);
  for (const auto& [webview, batch] : batches_for(deliveries, registry_)) {
    evaluate_(webview, delivery_script(batch));
  }
}

}  // namespace tallowick::shell
