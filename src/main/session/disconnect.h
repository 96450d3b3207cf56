#pragma once
// `disconnect`: ends the open session at the user's request, within 2 s. It
// always answers `null` and sends no event. A session whose page has gone
// ends the same way.

#include <functional>
#include <memory>

#include <asio/awaitable.hpp>

#include "main/session/app_state.h"
#include "main/session/command_result.h"
#include "main/session/connection.h"
#include "shell/core/shown_pages.h"

namespace tallowick::session {

// Which session a close takes: the one it picks, or any when it is empty.
using SessionFilter = std::function<bool(const Connection&)>;

asio::awaitable<CommandResult> disconnect(AppState state);

// Ends the session if the page that opened it is gone from its web view, as
// `disconnect` ends any.
asio::awaitable<void> end_session_of_gone_page(AppState state,
                                               std::shared_ptr<const shell::ShownPages> pages);

// Takes the session out of the slot (if `which` picks it), cancels its
// reader, drops its share of the port and waits up to 500 ms for the reader
// to end, holding the slot all the while. A reader still running then is
// left to end alone.
asio::awaitable<void> close_connection(ConnectionSlot slot, SessionFilter which = {});

}  // namespace tallowick::session
