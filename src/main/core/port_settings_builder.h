#pragma once
// Checks a `SerialConfig` and turns it into the settings a port is opened with.

#include "main/core/wire_types.h"
#include "platform/expected.h"
#include "platform/serial/port_settings.h"

namespace tallowick::core {

// Fails with "Invalid stop bits: {} (must be 1 or 2)" (checked first) or
// "Invalid data bits: {} (must be 5-8)". Baud rate, parity, flow control and
// time-out are handed on unchecked; the port decides whether it takes them.
Expected<serial::PortSettings> build_port_settings(const SerialConfig& config);

}  // namespace tallowick::core
