#pragma once
// One open serial session and the slot that holds it.
//
// Whoever takes the `Connection` out of its slot owns it. Dropping one
// releases its share of the port, its token and its join handle; it neither
// cancels the token nor stops the reader (a dropped join handle only
// detaches the task), so whoever ends a session cancels `cancel` first.

#include <memory>
#include <optional>

#include "main/session/port_handle.h"
#include "platform/runtime/async_lock.h"
#include "platform/runtime/cancellation_token.h"
#include "platform/runtime/join_handle.h"
#include "shell/core/page_ref.h"

namespace tallowick::session {

struct Connection {
  SharedPort port;
  runtime::CancellationToken cancel;  // the reader holds a clone
  runtime::JoinHandle reader;
  shell::PageRef page;  // the page that opened the session, which it does not outlive
};

// The `connection` slot: empty when there is no session.
using ConnectionSlot = std::shared_ptr<runtime::AsyncLock<std::optional<Connection>>>;

}  // namespace tallowick::session
