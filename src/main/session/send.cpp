#include "main/session/send.h"

#include <chrono>
#include <optional>
#include <utility>

#include "main/session/outgoing_bytes.h"
#include "platform/runtime/time_limit.h"
#include "platform/serial/io_error.h"

namespace tallowick::session {
namespace {

using namespace std::chrono_literals;

// Covers the wait for the port's lock and the writing of every byte.
constexpr auto kWriteLimit = 5s;

// A new share of the open session's port; none without a session, or when
// the page that asks has gone.
asio::awaitable<SharedPort> session_port(const PageSlot& slot) {
  auto guard = co_await slot.lock();
  if (!guard) {
    co_return SharedPort();
  }
  const std::optional<Connection>& held = **guard;
  co_return held ? held->port : SharedPort();
}

}  // namespace

asio::awaitable<WriteResult> write_to_port(SharedPort port, std::vector<std::uint8_t> bytes) {
  auto guard = co_await port->lock();
  WriteResult written = co_await write_all(*guard, bytes);
  co_return written;
}

asio::awaitable<CommandResult> send(PageSlot slot, std::string data, std::string format) {
  SharedPort port = co_await session_port(slot);
  if (!port) {
    co_return fail("Not connected");
  }
  auto bytes = outgoing_bytes(data, format);
  if (!bytes) {
    co_return fail(std::move(bytes).error());
  }
  runtime::Timed<WriteResult> sent =
      co_await runtime::with_timeout(kWriteLimit, write_to_port(port, std::move(*bytes)));
  if (!sent) {
    co_return fail("Write timed out (port may be misconfigured)");
  }
  if (!*sent) {
    co_return fail("Write failed: " + serial::io_error_text(sent->error()));
  }
  co_return null_result();
}

}  // namespace tallowick::session
