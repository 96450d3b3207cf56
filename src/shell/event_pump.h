#pragma once
// Carries events and channel messages from the delivery queue to the pages:
// one drain per main-loop turn, one script evaluation per web view with
// everything that waited, in push order.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/delivery_queue.h"
#include "shell/event_registry.h"

namespace tallowick::shell {

class EventPump : public std::enable_shared_from_this<EventPump> {
 public:
  // Runs a script in the page of the web view with this label (main thread).
  using Evaluate = std::function<void(std::string_view webview, const std::string& script)>;

  static std::shared_ptr<EventPump> create(const EventRegistry& registry, Evaluate evaluate);

  const std::shared_ptr<DeliveryQueue>& queue() const { return queue_; }

 private:
  EventPump(const EventRegistry& registry, Evaluate evaluate)
      : registry_(registry), evaluate_(std::move(evaluate)) {}
  void schedule();  // any thread
  void drain();     // main thread

  const EventRegistry& registry_;
  Evaluate evaluate_;
  std::shared_ptr<DeliveryQueue> queue_;
};

}  // namespace tallowick::shell
