#pragma once
// `connect`: opens the port that the page's config names and makes it the
// open session, replacing any session that is still open.

#include <asio/awaitable.hpp>

#include "main/core/wire_types.h"
#include "main/session/app_state.h"
#include "main/session/command_result.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// Answers `null`; the texts of the settings check; or
// "Failed to open {port_name}: {error}", in which case nothing changes.
// `ports` records the ports that the program holds.
asio::awaitable<CommandResult> connect(runtime::Runtime& runtime, serial::HeldPorts ports,
                                       shell::AppHandle app, AppState state,
                                       core::SerialConfig config);

}  // namespace tallowick::session
