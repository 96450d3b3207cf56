#pragma once
// Reader of the `config` argument of `connect`: a `SerialConfig` given as an
// object (members in any order, unknown keys ignored) or as an array (fields
// in declared order, trailing ones may be left off).
//
// Every failure is the bare reason; the dispatcher wraps it as
// "invalid args `config` for command `connect`: {reason}".

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/core/wire_types.h"
#include "platform/expected.h"

namespace tallowick::core {

enum class ConfigField { PortName, BaudRate, DataBits, StopBits, Parity, FlowControl, TimeoutMs };

// Reads the member `config` of a call's arguments object. A missing member
// (or arguments that are not an object) fails with the dispatcher's
// missing-key reason "command connect missing required key config".
Expected<SerialConfig> parse_serial_config(const nlohmann::json& arguments);

// Reads a `SerialConfig` from the value of `config` itself.
Expected<SerialConfig> parse_serial_config_value(const nlohmann::json& value);

Expected<SerialConfig> parse_serial_config_object(const nlohmann::json& object);
Expected<SerialConfig> parse_serial_config_array(const nlohmann::json& array);

// The field a member key stands for, compared exactly; none for other keys.
std::optional<ConfigField> lookup_config_key(std::string_view key);

}  // namespace tallowick::core
