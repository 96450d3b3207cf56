#pragma once
// The commands of the virtual serial port. Creation is refused on this
// platform, so the slot stays empty; the other three answer from the slot
// as it stands, a stored port included.

#include <string>

#include <asio/awaitable.hpp>

#include "main/session/command_result.h"
#include "virtual_port/virtual_port.h"

namespace tallowick::virtual_port {

inline constexpr std::string_view kUnsupported = "Virtual serial ports are only supported on macOS";

// Always fails with the refusal; takes no lock and leaves the slot alone.
session::CommandResult create_virtual_port();

// The stored port's path as a JSON string, or `null`.
asio::awaitable<session::CommandResult> virtual_port_status(VirtualLink link);

// Empties the slot, asking the stored port's task to abort; always `null`.
asio::awaitable<session::CommandResult> destroy_virtual_port(VirtualLink link);

// Writes to the stored port with no time limit, holding the slot throughout:
// "Virtual port not active" (checked first), the hex reader's texts,
// "Write failed: {}", or `null` once every byte is written.
asio::awaitable<session::CommandResult> send_virtual(VirtualLink link, std::string data,
                                                     std::string format);

}  // namespace tallowick::virtual_port
