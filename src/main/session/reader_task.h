#pragma once
// The reader of an open session: the only consumer of the port's input.
//
// It loops without a pause of its own: it checks its token, waits at most
// 100 ms for the port's lock, reads at most 1024 bytes within 200 ms,
// releases the lock and emits one "serial-data" event per non-empty read.
// At the end of the stream or on a read error that is not a time-out it
// emits "serial-disconnect" and then clears the slot, but only while the
// slot still holds its own session. Once its token is cancelled it ends at
// its next check, with no event and without touching the slot.

#include <asio/awaitable.hpp>

#include "main/session/connection.h"
#include "main/session/port_handle.h"
#include "platform/runtime/cancellation_token.h"
#include "shell/core/invocation.h"

namespace tallowick::session {

asio::awaitable<void> reader_task(shell::AppHandle app, runtime::CancellationToken cancel,
                                  SharedPort port, ConnectionSlot slot);

}  // namespace tallowick::session
