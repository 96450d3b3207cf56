/*
 * Checks the event name on the emitting thread, then pushes the event with its payload unread,
 * aimed at one page when one is given and otherwise at every page.
 */
#include "shell/events/queue_event_sink.h"

#include "shell/events/event_registry.h"

namespace tallowick::shell {

void QueueEventSink::emit(std::string_view event, std::string payload_json,
                          const std::optional<PageRef>& page) {
  if (!valid_event_name(event)) return;
  queue_->push(EventMessage{std::string(event), std::move(payload_json),
                            page ? Audience::page(*page) : Audience()});
}

}  // namespace tallowick::shell
