#pragma once
// The machine's serial ports, from sysfs.

#include <filesystem>
#include <vector>

#include "platform/expected.h"
#include "platform/serial/port_info.h"

namespace tallowick::serial {

// Lists the ttys of `<sys_root>/class/tty` that stand for a device, sorted by
// name; each name is the device node `<dev_root>/<tty>` that `open_device`
// takes. Left out: virtual consoles and pseudo-terminals (no device behind
// them) and serial8250 ports whose sysfs entry reports no UART. A machine
// without ports gives an empty list; an unreadable `sys_root` an error text.
Expected<std::vector<PortInfo>> enumerate_ports(const std::filesystem::path& sys_root = "/sys",
                                                const std::filesystem::path& dev_root = "/dev");

}  // namespace tallowick::serial
