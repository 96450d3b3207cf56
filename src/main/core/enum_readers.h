#pragma once
// Readers of `Parity` and `FlowControl`: a JSON string naming the variant,
// or an object whose single member's key names it and whose value is null.

#include <string_view>

#include <nlohmann/json.hpp>

#include "main/core/wire_types.h"
#include "platform/expected.h"

namespace tallowick::core {

Expected<Parity> parity_from_name(std::string_view name);
Expected<Parity> parse_parity_object(const nlohmann::json& object);
Expected<Parity> parse_parity(const nlohmann::json& value);

Expected<FlowControl> flow_control_from_name(std::string_view name);
Expected<FlowControl> parse_flow_control_object(const nlohmann::json& object);
Expected<FlowControl> parse_flow_control(const nlohmann::json& value);

}  // namespace tallowick::core
