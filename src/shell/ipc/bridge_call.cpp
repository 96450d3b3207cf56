/*
 * Checks a posted call in a fixed order (object, token, command, id, args) and builds a BridgeCall
 * from it, and wraps a command's answer in the JSON envelope that the page reads.
 */
#include "shell/ipc/bridge_call.h"

#include <cmath>

#include "shell/core/json_text.h"

namespace tallowick::shell {

Expected<BridgeCall> accept_call(PostedCall posted, std::string_view token) {
  if (!posted.is_object) return fail(std::string(kNotAnObject));
  if (!posted.token || !token_matches(token, *posted.token)) return fail(std::string(kBadToken));
  if (!posted.cmd || posted.cmd->empty()) return fail(std::string(kBadCommand));
  // The id must be whole, non-negative and at most 2^53 − 1, the largest integer a JavaScript
  // number holds exactly, so the cast below neither truncates nor overflows; 3.5, -1 and NaN are
  // refused.
  if (!posted.id || !std::isfinite(*posted.id) || *posted.id < 0 ||
      *posted.id != std::floor(*posted.id) || *posted.id > 9007199254740991.0) {
    return fail(std::string(kBadId));
  }
  BridgeCall call{static_cast<std::uint64_t>(*posted.id), std::move(*posted.cmd), {}};
  // Absent and null args both become {}; an object or bytes pass through, and anything else,
  // including Other or a JSON array or number, is refused.
  if (std::holds_alternative<PostedCall::Absent>(posted.args)) {
    call.args = nlohmann::json::object();
  } else if (auto* json = std::get_if<nlohmann::json>(&posted.args)) {
    if (json->is_null()) {
      call.args = nlohmann::json::object();
    } else if (json->is_object()) {
      call.args = std::move(*json);
    } else {
      return fail(std::string(kBadArgs));
    }
  } else if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&posted.args)) {
    call.args = std::move(*bytes);
  } else {
    return fail(std::string(kBadArgs));
  }
  return call;
}

std::string reply_envelope(const Answer& answer) {
  // The body is spliced in raw, so it must parse as JSON first; an error body is always escaped as
  // a string.
  if (answer.ok && nlohmann::json::accept(answer.body)) {
    return R"({"ok":true,"value":)" + answer.body + "}";
  }
  const std::string message =
      answer.ok ? std::string("the command answered with invalid JSON") : answer.body;
  return R"({"ok":false,"error":)" + to_json_text(message) + "}";
}

}  // namespace tallowick::shell
