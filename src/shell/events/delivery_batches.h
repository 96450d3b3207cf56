#pragma once
// Turns drained deliveries into one delivery script per page: every event
// becomes one item per matching subscription, all in push order.
//
//   window.__TALLOWICK__.deliver([[callback,"<value>"],
//                                 [handler,"<payload>","<event>",eventId],...]);
//
// Each value and payload travels as a string literal of its JSON text, which
// the bridge's deliver() parses on its own: a value that the page cannot
// read (too deep, not JSON at all) stops neither the script nor the other
// items in it, and a "__proto__" key stays a plain member.

#include <map>
#include <string>
#include <vector>

#include "shell/core/page_ref.h"
#include "shell/events/delivery_queue.h"
#include "shell/events/event_registry.h"

namespace tallowick::shell {

// Takes the deliveries' texts.
std::map<PageRef, std::string> delivery_scripts(std::vector<Delivery> deliveries,
                                                const EventRegistry& registry);

}  // namespace tallowick::shell
