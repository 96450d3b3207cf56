/*
 * Implements the event commands: listen and unlisten change the registry, while emit and emit_to
 * only push an EventMessage onto the delivery queue for the pump to fan out. Arguments are checked
 * in order and the first failure rejects, so a bad call registers or queues nothing.
 */
#include "shell/plugins/event_plugin.h"

#include "shell/core/call_args.h"
#include "shell/core/json_text.h"

namespace tallowick::shell {
namespace {

constexpr std::string_view kBadName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Passes on the string argument's own failure when it is missing or not a string, and answers
// kBadName when the name holds a character outside the allowed set.
Expected<std::string> event_name(const Invocation& call, std::string_view command) {
  auto name = string_argument(call, command, "event");
  if (!name) return name;
  if (!valid_event_name(*name)) return fail(std::string(kBadName));
  return name;
}

// The web view label an emit_to aims at; empty for every web view.
Expected<std::string> target_label(const Invocation& call, std::string_view command) {
  auto target = argument(call, command, "target");
  if (!target) return fail(std::move(target).error());
  const auto& t = **target;
  // A plain string is the label itself; otherwise the target must be an object with a string kind.
  if (t.is_string()) return t.get<std::string>();
  const auto kind = t.is_object() ? t.find("kind") : t.end();
  if (!t.is_object() || kind == t.end() || !kind->is_string()) {
    return fail(invalid_args("target", command, "expected an event target {kind, label}"));
  }
  // Any and App mean every web view, as an empty label; another kind needs a string label, so
  // {"kind":"X","label":"main"} gives "main".
  if (*kind == "Any" || *kind == "App") return std::string();
  const auto label = t.find("label");
  if (label == t.end() || !label->is_string()) {
    return fail(invalid_args("target", command, "the target's label must be a string"));
  }
  return label->get<std::string>();
}

}  // namespace

bool EventPlugin::handle(std::string_view command, Invocation& call) {
  if (command == "listen") {
    listen(call);
  } else if (command == "unlisten") {
    unlisten(call);
  } else if (command == "emit") {
    emit(call, false);
  } else if (command == "emit_to") {
    emit(call, true);
  } else {
    return false;
  }
  return true;
}

void EventPlugin::listen(Invocation& call) {
  auto event = event_name(call, "listen");
  // Returning the void result of reject ends listen right after its single answer.
  if (!event) return call.reply.reject(std::move(event).error());
  auto handler = uint_argument(call, "listen", "handler");
  if (!handler) return call.reply.reject(std::move(handler).error());
  // The subscription is tied to the calling page, so only events whose audience includes that page
  // reach it.
  const auto id = registry_.listen(std::move(*event), call.page(), *handler);
  call.reply.resolve(std::to_string(id));
}

void EventPlugin::unlisten(Invocation& call) {
  auto event = event_name(call, "unlisten");
  if (!event) return call.reply.reject(std::move(event).error());
  auto id = uint_argument(call, "unlisten", "eventId");
  if (!id) return call.reply.reject(std::move(id).error());
  // Ending a subscription that is already gone is not an error.
  registry_.unlisten(*event, *id);
  call.reply.resolve("null");
}

void EventPlugin::emit(Invocation& call, bool targeted) {
  const std::string_view command = targeted ? "emit_to" : "emit";
  auto event = event_name(call, command);
  if (!event) return call.reply.reject(std::move(event).error());
  Audience to;  // every page, unless a web view is named
  if (targeted) {
    auto label = target_label(call, command);
    if (!label) return call.reply.reject(std::move(label).error());
    to.webview = std::move(*label);
  }
  // With no payload argument, or args sent as bytes, the event carries JSON null; a given payload
  // is written back out as JSON text.
  std::string payload = "null";
  if (const auto* args = std::get_if<nlohmann::json>(&call.args)) {
    if (const auto it = args->find("payload"); it != args->end()) {
      payload = to_json_text(*it);
    }
  }
  // The call resolves as soon as the event is queued, not when listeners receive it.
  deliveries_->push(EventMessage{std::move(*event), std::move(payload), std::move(to)});
  call.reply.resolve("null");
}

}  // namespace tallowick::shell
