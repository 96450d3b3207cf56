/*
 * Reads one named argument out of a call and checks its type, turning every failure into the
 * "invalid args" text the page expects. argument locates the member in the JSON payload;
 * string_argument and uint_argument call it first and pass its failure on unchanged, and
 * json_type_name supplies the type word used in their reasons.
 */
#include "shell/core/call_args.h"

namespace tallowick::shell {

// Signed and unsigned integers both read as "integer"; every type not listed, objects included,
// reads as "map".
std::string json_type_name(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer";
    case nlohmann::json::value_t::number_float:
      return "floating point";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Expected<const nlohmann::json*> argument(const Invocation& call, std::string_view command,
                                         std::string_view key) {
  // A byte payload fails before any lookup, since only the JSON alternative has members.
  const auto* object = std::get_if<nlohmann::json>(&call.args);
  if (object == nullptr) {
    return fail(invalid_args(key, command,
                             "command " + std::string(command) + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  const auto it = object->find(key);
  // A payload that is not an object, such as an array, is reported as a missing key, the same as
  // an object without that member.
  if (!object->is_object() || it == object->end()) {
    return fail(invalid_args(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  // The pointer refers into call.args, so it is valid only while the invocation and its payload
  // stay unchanged.
  return &*it;
}

Expected<std::string> string_argument(const Invocation& call, std::string_view command,
                                      std::string_view key) {
  auto value = argument(call, command, key);
  if (!value) return fail(std::move(value).error());
  if (!(*value)->is_string()) {
    return fail(invalid_args(key, command,
                             "invalid type: " + json_type_name(**value) + ", expected a string"));
  }
  return (*value)->get<std::string>();
}

Expected<std::uint64_t> uint_argument(const Invocation& call, std::string_view command,
                                      std::string_view key) {
  auto value = argument(call, command, key);
  if (!value) return fail(std::move(value).error());
  const auto& v = **value;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  }
  // A float passes only when it is whole and between 0 and 2^53−1, where doubles still hold every
  // integer exactly: 42.0 gives 42, while 42.5 or -1.0 fails.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d >= 0 && d <= 9007199254740991.0 &&
        d == static_cast<double>(static_cast<std::uint64_t>(d))) {
      return static_cast<std::uint64_t>(d);
    }
  }
  return fail(invalid_args(
      key, command, "invalid type: " + json_type_name(v) + ", expected an unsigned integer"));
}

}  // namespace tallowick::shell
