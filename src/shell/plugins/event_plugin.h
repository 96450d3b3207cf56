/*
 * Routes the page's event commands to private handlers, with emit taking a flag that tells a
 * targeted emit from one sent to every listener. Listeners are kept in a registry; outgoing events
 * go through the shared delivery queue.
 */
#pragma once
// The built-in event plugin: listen, unlisten, emit, emit_to.

#include <memory>

#include "shell/events/delivery_queue.h"
#include "shell/events/event_registry.h"
#include "shell/plugins/plugin.h"

namespace tallowick::shell {

class EventPlugin final : public Plugin {
 public:
  EventPlugin(EventRegistry& registry, std::shared_ptr<DeliveryQueue> deliveries)
      : registry_(registry), deliveries_(std::move(deliveries)) {}

  std::string_view name() const override { return "event"; }
  bool handle(std::string_view command, Invocation& call) override;

 private:
  void listen(Invocation& call);
  void unlisten(Invocation& call);
  void emit(Invocation& call, bool targeted);

  // Held by reference, so the registry must outlive the plugin.
  EventRegistry& registry_;
  std::shared_ptr<DeliveryQueue> deliveries_;
};

}  // namespace tallowick::shell
