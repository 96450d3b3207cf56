#pragma once
// Asks a serial8250 port whether a UART is really there. The legacy driver
// registers ttyS0..ttyS3 (or more) whether or not the machine has them.

#include <functional>
#include <string>

namespace tallowick::serial {

enum class UartPresence { Present, Absent, Unknown };

// Looks at one device node, e.g. "/dev/ttyS1".
using UartProbe = std::function<UartPresence(const std::string& device_path)>;

// Opens the device without waiting (no carrier, no controlling tty) and reads
// its UART type with TIOCGSERIAL: Absent for PORT_UNKNOWN; Unknown when it
// cannot ask (no access, the port held by another program).
UartPresence probe_uart(const std::string& device_path);

}  // namespace tallowick::serial
