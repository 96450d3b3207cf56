/*
 * Keeps subscriptions in a flat vector in listen order, so visits go oldest first; ids come from a
 * counter that only grows, and removal erases by id and name together, or by the web view of the
 * page.
 */
#include "shell/events/event_registry.h"

#include <algorithm>

namespace tallowick::shell {

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::uint64_t EventRegistry::listen(std::string event, PageRef page, std::uint64_t handler) {
  const auto id = next_id_++;
  listeners_.push_back({id, std::move(event), std::move(page), handler});
  return id;
}

bool EventRegistry::unlisten(std::string_view event, std::uint64_t event_id) {
  // Both id and name must match, so an id given with another event's name removes nothing and
  // returns false.
  return std::erase_if(listeners_, [&](const Listener& l) {
           return l.event_id == event_id && l.event == event;
         }) > 0;
}

void EventRegistry::forget_webview(std::string_view webview) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.page.webview == webview; });
}

}  // namespace tallowick::shell
