#pragma once
// The record of the ports that the program holds, kept for the whole run.
// It ends after every task and session that may hold a port: at its end it
// waits until each port has closed, so that no close is cut short by the
// process's end (which would leave a tty in exclusive mode).

#include "platform/serial/held_ports.h"

namespace tallowick::session {

struct ProgramPorts {
  ProgramPorts() = default;
  ProgramPorts(const ProgramPorts&) = delete;
  ProgramPorts& operator=(const ProgramPorts&) = delete;
  ~ProgramPorts() { held.wait_until_all_closed(); }

  serial::HeldPorts held;
};

}  // namespace tallowick::session
