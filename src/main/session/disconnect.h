#pragma once
// `disconnect`: ends the open session at the user's request, within 2 s. It
// always answers `null` and sends no event.

#include <asio/awaitable.hpp>

#include "main/session/app_state.h"
#include "main/session/command_result.h"
#include "main/session/connection.h"

namespace tallowick::session {

asio::awaitable<CommandResult> disconnect(AppState state);

// Takes the session out of the slot, cancels its reader, drops its share of
// the port and waits up to 500 ms for the reader to end, holding the slot
// all the while. A reader still running then is left to end alone.
asio::awaitable<void> close_connection(ConnectionSlot slot);

}  // namespace tallowick::session
