#pragma once
// What the program hands the shell. Its command handler recognises the
// eight commands by name, answers `list_available_ports` inside the call and
// runs every other one as a task of its own, which answers when it ends:
// every call it takes gets exactly one answer. Its page hook hears of every
// page that a web view shows and ends the session of the page it replaced.

#include <string_view>

#include "main/core/port_listing.h"
#include "main/session/app_state.h"
#include "main/session/command_context.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// True when `call` names one of the eight commands (whole name, byte for
// byte): the call is then answered here or by the command's task. False for
// any other name; the call is left unanswered for the shell.
bool dispatch_command(const CommandContext& context, shell::Invocation& call);

// The machine's ports, from the serial-port layer.
core::PortEnumerator system_port_enumerator();

// `page` is shown now: from here on the commands of the pages it replaced
// find no slot (see PageSlot), and the session of such a page ends as
// `disconnect` ends one, without an event, on a task of its own. The page
// shown now, and any other web view's, keeps its session.
void page_shown(const CommandContext& context, const shell::PageRef& page);

// `dispatch_command`, `page_shown` and the end of the run's session
// (`end_session_at_run_end`) bound to one context, ready to install in the
// shell.
shell::ProgramHooks make_program_hooks(
    runtime::Runtime& runtime, AppState state, shell::AppHandle app,
    core::PortEnumerator enumerate_ports = system_port_enumerator(),
    serial::HeldPorts ports = serial::HeldPorts());

}  // namespace tallowick::session
