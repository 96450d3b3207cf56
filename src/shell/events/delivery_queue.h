#pragma once
// Everything on its way to the pages: emitted events and channel messages.
// Any thread pushes; the main thread drains, in push order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/core/page_ref.h"
#include "shell/events/audience.h"

namespace tallowick::shell {

// An event for the listeners of its audience. The payload is meant to be
// JSON text; the page takes a payload that is not as a string holding that
// text.
struct EventMessage {
  std::string event;
  std::string payload_json;
  Audience to;
};

// A value for one page callback (a channel message).
struct CallbackMessage {
  PageRef page;
  std::uint64_t callback = 0;
  std::string value_json;
};

using Delivery = std::variant<EventMessage, CallbackMessage>;

class DeliveryQueue {
 public:
  // `wake` runs (on the pushing thread) whenever a push finds the queue
  // empty: the owner then schedules one drain on its own thread.
  explicit DeliveryQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  void push(Delivery delivery);
  // Takes at most `limit` waiting deliveries, oldest first. When some stay
  // behind, wakes the owner again.
  std::vector<Delivery> drain(std::size_t limit);

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Delivery> waiting_;  // taken from the front, so a backlog costs no moves
};

}  // namespace tallowick::shell
