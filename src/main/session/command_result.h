#pragma once
// The answer of a command: a JSON value on success (`null` when there is
// nothing to return), one message text on failure.

#include <exception>
#include <string>
#include <utility>

#include "platform/expected.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// A JSON value as compact JSON text.
struct JsonText {
  std::string text;
};

using CommandResult = Expected<JsonText>;

// The answer for a failure that escaped a command: the call is still answered.
inline std::string internal_failure(const std::exception& error) {
  return std::string("Internal error: ") + error.what();
}

inline CommandResult null_result() {
  return JsonText{"null"};
}

// Gives the call its one answer.
inline void answer(shell::Reply& reply, CommandResult result) {
  if (result) {
    reply.resolve(std::move(result.value().text));
  } else {
    reply.reject(std::move(result).error());
  }
}

}  // namespace tallowick::session
