#pragma once
// The machine's serial ports as the page's port picker shows them.

#include <functional>
#include <vector>

#include "main/core/serial_error.h"
#include "main/core/wire_types.h"
#include "platform/expected.h"
#include "platform/serial/port_info.h"

namespace tallowick::core {

// Lists the machine's ports; fails with the enumeration's error text.
using PortEnumerator = std::function<Expected<std::vector<serial::PortInfo>>()>;

// Name, bus type word and, for USB ports only, the three USB strings.
PortRecord to_port_record(const serial::PortInfo& port);

// The enumerator's ports in its order, or ProtocolError
// "Failed to enumerate ports: {}" with the enumerator's text.
Expected<std::vector<PortRecord>, SerialError> list_available_ports(
    const PortEnumerator& enumerate);

}  // namespace tallowick::core
