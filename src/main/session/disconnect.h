#pragma once
// `disconnect`: ends the open session at the user's request, within 2 s. It
// always answers `null` and sends no event. A session whose page has gone
// ends the same way.

#include <asio/awaitable.hpp>

#include "main/session/command_result.h"
#include "main/session/page_slot.h"

namespace tallowick::session {

// Ends the open session, unless the page that asks has gone.
asio::awaitable<CommandResult> disconnect(PageSlot slot);

// Ends the session of a page that `shown` replaced, as `disconnect` ends
// any. The slot is taken for `shown` as its own commands take it: should
// that page have gone as well by then, the end for the page that replaced
// it does this instead.
asio::awaitable<void> end_session_of_gone_page(PageSlot shown);

}  // namespace tallowick::session
