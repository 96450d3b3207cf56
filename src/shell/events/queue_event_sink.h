#pragma once
// The shell's EventSink: events from any thread into the delivery queue.

#include <memory>

#include "shell/core/invocation.h"
#include "shell/events/delivery_queue.h"

namespace tallowick::shell {

class QueueEventSink final : public EventSink {
 public:
  explicit QueueEventSink(std::shared_ptr<DeliveryQueue> queue) : queue_(std::move(queue)) {}
  // An event with a malformed name is dropped. The payload is not read
  // here, so an emit costs the caller's thread no more than a push: it
  // reaches the page as data whatever it holds, and one that is not JSON
  // text arrives as a string holding that text.
  void emit(std::string_view event, std::string payload_json,
            const std::optional<PageRef>& page) override;

 private:
  std::shared_ptr<DeliveryQueue> queue_;
};

}  // namespace tallowick::shell
