#pragma once
// The page's event subscriptions. Lives on the main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/page_ref.h"
#include "shell/events/audience.h"

namespace tallowick::shell {

// Letters, digits, '-', '/', ':' and '_'; at least one.
bool valid_event_name(std::string_view name);

struct Listener {
  std::uint64_t event_id = 0;
  std::string event;
  PageRef page;               // the page that listens
  std::uint64_t handler = 0;  // its callback that receives the events
};

class EventRegistry {
 public:
  // Returns the new event id (ids start at 1 and are never reused).
  std::uint64_t listen(std::string event, PageRef page, std::uint64_t handler);
  // False when no such subscription exists.
  bool unlisten(std::string_view event, std::uint64_t event_id);
  // Ends every subscription of a web view (its page went away).
  void forget_webview(std::string_view webview);
  // Calls `visit` with each subscription of `to` to `event`, oldest first,
  // without copying them (the delivery path runs this for every event).
  template <typename Visit>
  void for_each_listener(std::string_view event, const Audience& to, Visit&& visit) const {
    for (const auto& l : listeners_) {
      if (l.event == event && to.includes(l.page)) visit(l);
    }
  }

 private:
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

}  // namespace tallowick::shell
