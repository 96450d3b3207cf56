#pragma once
// `connect`: opens the port that the page's config names and makes it the
// open session, replacing any session that is still open.

#include <asio/awaitable.hpp>

#include "main/core/wire_types.h"
#include "main/session/command_result.h"
#include "main/session/page_slot.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

// Answers `null`; the texts of the settings check; or
// "Failed to open {port_name}: {error}", in which case nothing changes.
// `ports` records the ports that the program holds. The session belongs to
// the page that asks, and its events are for that page alone. If the page
// has gone by the time its port has opened, the port is let go and nothing
// else changes; if it goes before the session is stored, the session ends
// at once.
asio::awaitable<CommandResult> connect(runtime::Runtime& runtime, serial::HeldPorts ports,
                                       shell::AppHandle app, PageSlot slot,
                                       core::SerialConfig config);

}  // namespace tallowick::session
