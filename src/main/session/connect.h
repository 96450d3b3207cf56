#pragma once
// `connect`: opens the port that the page's config names and makes it the
// open session, replacing any session that is still open.

#include <memory>

#include <asio/awaitable.hpp>

#include "main/core/wire_types.h"
#include "main/session/app_state.h"
#include "main/session/command_result.h"
#include "platform/runtime/runtime.h"
#include "platform/serial/held_ports.h"
#include "shell/core/invocation.h"
#include "shell/core/shown_pages.h"

namespace tallowick::session {

// Answers `null`; the texts of the settings check; or
// "Failed to open {port_name}: {error}", in which case nothing changes.
// `ports` records the ports that the program holds. The session belongs to
// `page`: if `pages` tells that page gone by the time the port has opened,
// the session ends at once, as the page's sessions do.
asio::awaitable<CommandResult> connect(runtime::Runtime& runtime, serial::HeldPorts ports,
                                       shell::AppHandle app, AppState state,
                                       std::shared_ptr<const shell::ShownPages> pages,
                                       shell::PageRef page, core::SerialConfig config);

}  // namespace tallowick::session
