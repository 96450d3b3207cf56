#pragma once
// A call as the bridge script posts it, {token, id, cmd, args}, checked
// before anything runs. The web view's JavaScript values are read into a
// PostedCall first; everything after that is plain data.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/expected.h"
#include "shell/core/invocation.h"
#include "shell/ipc/bridge_token.h"

namespace tallowick::shell {

// What arrived, field by field. A field the message lacks, or holds with
// another type, stays empty (the raw args then say what they held).
struct PostedCall {
  struct Absent {};
  struct Other {};  // a value that is neither an object nor bytes
  bool is_object = false;
  std::optional<std::string> token;
  std::optional<double> id;
  std::optional<std::string> cmd;
  std::variant<Absent, Other, nlohmann::json, std::vector<std::uint8_t>> args;
};

struct BridgeCall {
  std::uint64_t id = 0;
  std::string cmd;
  Payload args;
};

// The refusal texts.
inline constexpr std::string_view kNotAnObject = "invalid call: the message must be an object";
inline constexpr std::string_view kBadToken =
    "call refused: it did not come from the application page";
inline constexpr std::string_view kBadCommand =
    "invalid call: the command name must be a non-empty string";
inline constexpr std::string_view kBadId = "invalid call: the call id must be a whole number";
inline constexpr std::string_view kBadArgs =
    "invalid call: the arguments must be an object or bytes";

// Checks the token first (a refused caller learns nothing else), then the
// shape. Absent args become an empty object.
Expected<BridgeCall> accept_call(PostedCall posted, std::string_view token);

// The text that answers a call in the page: {"ok":true,"value":...} or
// {"ok":false,"error":"..."}. A success whose body is not JSON becomes a
// failure, so the page never receives a broken answer.
std::string reply_envelope(const Answer& answer);

}  // namespace tallowick::shell
