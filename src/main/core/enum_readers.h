#pragma once
// Readers of `Parity` and `FlowControl`: a JSON string naming the variant,
// or an object whose single member's key names it and whose value is null.

#include <nlohmann/json.hpp>

#include "main/core/wire_types.h"
#include "platform/expected.h"

namespace tallowick::core {

Expected<Parity> parse_parity(const nlohmann::json& value);
Expected<FlowControl> parse_flow_control(const nlohmann::json& value);

}  // namespace tallowick::core
