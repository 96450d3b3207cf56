#pragma once
// The program's command handler: recognises its eight commands by name,
// answers `list_available_ports` inside the call and runs every other one as
// a task of its own, which answers when it ends. Every call it takes gets
// exactly one answer.

#include <string_view>

#include "main/core/port_listing.h"
#include "main/session/app_state.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// What the commands work with. Copies share the state's slots.
struct CommandContext {
  runtime::Runtime& runtime;
  AppState state;
  shell::AppHandle app;
  core::PortEnumerator enumerate_ports;
  serial::HeldPorts ports;  // the ports that the program holds
};

// True when `call` names one of the eight commands (whole name, byte for
// byte): the call is then answered here or by the command's task. False for
// any other name; the call is left unanswered for the shell.
bool dispatch_command(const CommandContext& context, shell::Invocation& call);

// The machine's ports, from the serial-port layer.
core::PortEnumerator system_port_enumerator();

// `dispatch_command` bound to its context, ready to install in the shell.
shell::CommandHandler make_command_handler(
    runtime::Runtime& runtime, AppState state, shell::AppHandle app,
    core::PortEnumerator enumerate_ports = system_port_enumerator(),
    serial::HeldPorts ports = serial::HeldPorts());

}  // namespace tallowick::session
