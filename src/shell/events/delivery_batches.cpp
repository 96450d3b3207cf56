#include "shell/events/delivery_batches.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "shell/core/json_text.h"

namespace tallowick::shell {
namespace {

constexpr std::string_view kOpen = "window.__TALLOWICK__.deliver([";
constexpr std::string_view kClose = "]);";

// A byte that the fast path below does not copy as it is.
bool special(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return c == '"' || c == '\\' || byte < 0x20 || byte >= 0x7F;
}

// `text` as a string literal: JSON string syntax, which JavaScript shares.
// Printable ASCII (all that the program's own events hold) is escaped here;
// anything else goes to the JSON library, which also turns ill-formed UTF-8
// into U+FFFD, so the script is always UTF-8 text.
std::string string_literal(std::string text) {
  std::string literal;
  literal.reserve(text.size() + text.size() / 8 + 2);
  literal += '"';
  for (auto run = text.begin();;) {
    const auto stop = std::find_if(run, text.end(), special);
    literal.append(run, stop);
    if (stop == text.end()) break;
    if (*stop != '"' && *stop != '\\') return to_json_text(nlohmann::json(std::move(text)));
    literal += '\\';
    literal += *stop;
    run = stop + 1;
  }
  literal += '"';
  return literal;
}

class Scripts {
 public:
  // Starts the next item of the page's script.
  std::string& item(const PageRef& page) {
    auto [at, fresh] = scripts_.try_emplace(page, kOpen);
    if (!fresh) at->second += ',';
    return at->second;
  }

  std::map<PageRef, std::string> finish() && {
    for (auto& [page, script] : scripts_) script += kClose;
    return std::move(scripts_);
  }

 private:
  std::map<PageRef, std::string> scripts_;
};

}  // namespace

std::map<PageRef, std::string> delivery_scripts(std::vector<Delivery> deliveries,
                                                const EventRegistry& registry) {
  Scripts scripts;
  for (auto& delivery : deliveries) {
    if (auto* event = std::get_if<EventMessage>(&delivery)) {
      std::optional<std::string> payload;  // made once, for the first listener
      registry.for_each_listener(event->event, event->to, [&](const Listener& listener) {
        if (!payload) payload = string_literal(std::move(event->payload_json));
        // The name needs no escaping: a listener's name passed valid_event_name.
        auto& script = scripts.item(listener.page);
        script += '[';
        script += std::to_string(listener.handler);
        script += ',';
        script += *payload;
        script += ",\"";
        script += event->event;
        script += "\",";
        script += std::to_string(listener.event_id);
        script += ']';
      });
    } else {
      auto& message = std::get<CallbackMessage>(delivery);
      auto& script = scripts.item(message.page);
      script += '[';
      script += std::to_string(message.callback);
      script += ',';
      script += string_literal(std::move(message.value_json));
      script += ']';
    }
  }
  return std::move(scripts).finish();
}

}  // namespace tallowick::shell
