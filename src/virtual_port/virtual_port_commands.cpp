/*
 * Implements the four virtual-port commands over the shared `VirtualLink` slot. Creation answers
 * the refusal at once. Status, destroy and send each await the slot's lock and answer from
 * whatever the slot holds. Status copies the path out and lets the lock go before it builds its
 * answer. Destroy and send keep the lock until they return, so a send in progress holds off a
 * destroy.
 */
#include "virtual_port/virtual_port_commands.h"

#include <optional>
#include <utility>

#include "main/core/json_writer.h"
#include "main/session/outgoing_bytes.h"
#include "main/session/send.h"
#include "main/session/write_all.h"
#include "platform/serial/io_error.h"

namespace tallowick::virtual_port {

session::CommandResult create_virtual_port() {
  return fail(std::string(kUnsupported));
}

asio::awaitable<session::CommandResult> virtual_port_status(VirtualLink link) {
  std::optional<std::string> path;
  {
    auto guard = co_await link->lock();
    const std::optional<VirtualPort>& held = *guard;
    if (held) {
      path = held->path;
    }
  }
  co_return path ? session::JsonText{core::json_string(*path)} : session::null_result();
}

asio::awaitable<session::CommandResult> destroy_virtual_port(VirtualLink link) {
  auto guard = co_await link->lock();
  std::optional<VirtualPort>& held = *guard;
  if (held) {
    // The port is moved out and the slot emptied before the abort, so the slot is already empty
    // whenever the task is asked to stop.
    VirtualPort taken = std::move(*held);
    held.reset();
    taken.task.abort();
  }
  co_return session::null_result();
}

asio::awaitable<session::CommandResult> send_virtual(VirtualLink link, std::string data,
                                                     std::string format) {
  auto guard = co_await link->lock();
  const std::optional<VirtualPort>& held = *guard;
  if (!held) {
    co_return fail("Virtual port not active");
  }
  // The data is converted only after the slot check, so with no port the answer is "Virtual port
  // not active" even when the data is malformed.
  auto bytes = session::outgoing_bytes(data, format);
  if (!bytes) {
    co_return fail(std::move(bytes).error());
  }
  session::WriteResult written = co_await session::write_to_port(held->port, std::move(*bytes));
  if (!written) {
    co_return fail("Write failed: " + serial::io_error_text(written.error()));
  }
  co_return session::null_result();
}

}  // namespace tallowick::virtual_port
