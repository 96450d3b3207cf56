#pragma once
// The program on the shell, as `main` adds it after the plugins: its managed
// values and its hooks.

#include "main/session/app_state.h"
#include "main/session/command_runtime.h"
#include "main/session/dispatch_command.h"
#include "main/session/program_ports.h"
#include "platform/runtime/runtime.h"
#include "shell/builder.h"

namespace tallowick::app {

inline void add_program(shell::Builder& builder) {
  // The managed values end newest first, and each uses only those before
  // it: the record of held ports waits at its end until every port has
  // closed; the runtime that carries the command tasks and the readers
  // stops their tasks, which lets go of their ports; the one state object
  // (both slots empty) holds the open session, whose port is tied to that
  // runtime.
  builder.manage_emplace<session::ProgramPorts>();
  builder.manage_emplace<runtime::Runtime>(session::kCommandWorkers);
  builder.manage_emplace<session::AppState>();
  // The command handler, with the hook that ends the session of a page that
  // has gone and the one that ends the session when the run ends.
  builder.program([](const shell::PluginContext& shell) {
    const auto& values = shell.state();
    return session::make_program_hooks(
        *values.get<runtime::Runtime>(), *values.get<session::AppState>(), shell.app(),
        session::system_port_enumerator(), values.get<session::ProgramPorts>()->held);
  });
}

}  // namespace tallowick::app
