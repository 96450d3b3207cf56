#pragma once
// Reading the arguments that the page sends with a call. A missing or
// unreadable argument fails the call with
// "invalid args `{key}` for command `{command}`: {reason}".

#include <string>
#include <string_view>

#include "main/core/wire_types.h"
#include "platform/expected.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The member `key` of the arguments, which must hold a JSON string.
Expected<std::string> string_argument(const shell::Payload& args, std::string_view command,
                                      std::string_view key);

// The `config` member of the arguments of `connect`.
Expected<core::SerialConfig> config_argument(const shell::Payload& args);

}  // namespace tallowick::session
