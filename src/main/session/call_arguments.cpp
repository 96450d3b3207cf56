/*
 * Reads call arguments from a shell payload that holds either a JSON value or bytes. Every failure
 * is wrapped by `invalid_args` with the key and the command. The reason comes from the local
 * helpers, from the shared JSON messages, or from the config reader.
 */
#include "main/session/call_arguments.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "main/core/config_reader.h"
#include "main/core/json_messages.h"

namespace tallowick::session {
namespace {

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Expected<std::string> string_argument(const shell::Payload& args, std::string_view command,
                                      std::string_view key) {
  // A bytes payload fails before any key is looked up.
  const auto* object = std::get_if<nlohmann::json>(&args);
  if (object == nullptr) {
    return fail(invalid_args(key, command, bytes_payload(command, key)));
  }
  // A payload that is not an object, such as null or an array, gets the same "missing required
  // key" reason as an absent member.
  if (!object->is_object()) {
    return fail(invalid_args(key, command, missing_key(command, key)));
  }
  const auto member = object->find(key);
  if (member == object->end()) {
    return fail(invalid_args(key, command, missing_key(command, key)));
  }
  if (!member->is_string()) {
    // For example, `data` holding 5 in `send` gives "invalid args `data` for command `send`: "
    // followed by `invalid_type`'s text.
    return fail(invalid_args(key, command, core::invalid_type(*member, "a string")));
  }
  return member->get<std::string>();
}

Expected<core::SerialConfig> config_argument(const shell::Payload& args) {
  constexpr std::string_view kCommand = "connect";
  constexpr std::string_view kKey = "config";
  const auto* object = std::get_if<nlohmann::json>(&args);
  if (object == nullptr) {
    return fail(invalid_args(kKey, kCommand, bytes_payload(kCommand, kKey)));
  }
  // The whole argument object is handed to `parse_serial_config`. Its error text becomes the
  // reason, reported under the key `config`.
  auto config = core::parse_serial_config(*object);
  if (!config) {
    return fail(invalid_args(kKey, kCommand, config.error()));
  }
  return std::move(*config);
}

}  // namespace tallowick::session
