#pragma once
// The shell's EventSink: events from any thread into the delivery queue.

#include <memory>

#include "shell/delivery_queue.h"
#include "shell/invocation.h"

namespace tallowick::shell {

class QueueEventSink final : public EventSink {
 public:
  explicit QueueEventSink(std::shared_ptr<DeliveryQueue> queue) : queue_(std::move(queue)) {}
  // An event with a malformed name is dropped; a payload that is not JSON
  // text travels as a JSON string holding that text, so nothing but data
  // ever reaches the page's script.
  void emit(std::string_view event, std::string payload_json) override;

 private:
  std::shared_ptr<DeliveryQueue> queue_;
};

}  // namespace tallowick::shell
