#pragma once
// The program's own commands, by the names the page calls them.

#include <optional>
#include <string_view>

namespace tallowick::session {

enum class Command {
  list_available_ports,
  connect,
  disconnect,
  send,
  create_virtual_port,
  destroy_virtual_port,
  virtual_port_status,
  send_virtual,
};

// The command of exactly this name; none for any other.
std::optional<Command> find_command(std::string_view name);

}  // namespace tallowick::session
