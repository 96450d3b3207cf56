/*
 * Maps a name sent by the page to a `Command` by exact, case-sensitive comparison against a fixed
 * table of eight names. Any other name, including an empty one, gives no command.
 */
#include "main/session/command_name.h"

#include <array>
#include <utility>

namespace tallowick::session {

std::optional<Command> find_command(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Command>, 8> kCommands{{
      {"list_available_ports", Command::list_available_ports},
      {"connect", Command::connect},
      {"disconnect", Command::disconnect},
      {"send", Command::send},
      {"create_virtual_port", Command::create_virtual_port},
      {"destroy_virtual_port", Command::destroy_virtual_port},
      {"virtual_port_status", Command::virtual_port_status},
      {"send_virtual", Command::send_virtual},
  }};
  // A linear search over the table. A new `Command` needs a row here, with the array's count
  // raised to match.
  for (const auto& [known, command] : kCommands) {
    if (known == name) {
      return command;
    }
  }
  return std::nullopt;
}

}  // namespace tallowick::session
