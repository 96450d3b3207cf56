/*
 * Emits an event from any thread by pushing it onto the delivery queue. Names that fail validation
 * are silently dropped.
 */
#include "shell/queue_event_sink.h"

#include <nlohmann/json.hpp>

#include "shell/event_registry.h"
#include "shell/json_text.h"

namespace tallowick::shell {

void QueueEventSink::emit(std::string_view event, std::string payload_json) {
  if (!valid_event_name(event)) return;
  // A payload such as hello is not JSON text, so it is re-encoded as a JSON string.
  if (!nlohmann::json::accept(payload_json)) {
    payload_json = to_json_text(payload_json);
  }
  queue_->push(EventMessage{std::string(event), std::move(payload_json), std::nullopt});
}

}  // namespace tallowick::shell
