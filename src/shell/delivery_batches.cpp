#include "shell/delivery_batches.h"

namespace tallowick::shell {
namespace {

// {"event":<name>,"id":<event id>,"payload":<payload>}; the payload is
// already checked JSON text, and every event name was checked against
// valid_event_name on its way in, so it needs no escaping.
std::string event_value(const std::string& event, std::uint64_t id, const std::string& payload) {
  return R"({"event":")" + event + R"(","id":)" + std::to_string(id) + R"(,"payload":)" + payload +
         "}";
}

}  // namespace

std::map<std::string, Batch, std::less<>> batches_for(const std::vector<Delivery>& deliveries,
                                                      const EventRegistry& registry) {
  std::map<std::string, Batch, std::less<>> batches;
  for (const auto& delivery : deliveries) {
    if (const auto* event = std::get_if<EventMessage>(&delivery)) {
      const std::string_view only =
          event->only_webview ? std::string_view(*event->only_webview) : std::string_view();
      registry.for_each_listener(event->event, only, [&](const Listener& listener) {
        batches[listener.webview].emplace_back(
            listener.handler, event_value(event->event, listener.event_id, event->payload_json));
      });
    } else {
      const auto& message = std::get<CallbackMessage>(delivery);
      batches[message.webview].emplace_back(message.callback, message.value_json);
    }
  }
  return batches;
}

}  // namespace tallowick::shell
