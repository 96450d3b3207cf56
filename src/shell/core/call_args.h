#pragma once
// Reading one argument of a call, with the texts the page expects:
// "invalid args `{key}` for command `{command}`: {reason}".

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/expected.h"
#include "shell/core/invocation.h"

namespace tallowick::shell {

// How the reasons name the type of a value: "integer", "string", "map"...
std::string json_type_name(const nlohmann::json& value);

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The member `key` of the call's JSON object.
Expected<const nlohmann::json*> argument(const Invocation& call, std::string_view command,
                                         std::string_view key);
Expected<std::string> string_argument(const Invocation& call, std::string_view command,
                                      std::string_view key);
Expected<std::uint64_t> uint_argument(const Invocation& call, std::string_view command,
                                      std::string_view key);

}  // namespace tallowick::shell
