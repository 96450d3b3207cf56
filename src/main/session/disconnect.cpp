#include "main/session/disconnect.h"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/runtime/time_limit.h"

namespace tallowick::session {
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseLimit = 2s;
constexpr auto kReaderWait = 500ms;

// When the close ran out of time: whatever session the slot then holds is
// taken and its reader aborted, however long the slot takes to get.
asio::awaitable<void> abort_stored_session(const ConnectionSlot& slot) {
  auto guard = co_await slot->lock();
  std::optional<Connection>& held = *guard;
  if (!held) {
    co_return;
  }
  Connection left = std::move(*held);
  held.reset();
  left.reader.abort();
}

}  // namespace

asio::awaitable<void> close_connection(ConnectionSlot slot) {
  auto guard = co_await slot->lock();
  std::optional<Connection>& held = *guard;
  if (!held) {
    co_return;
  }
  Connection taken = std::move(*held);
  held.reset();
  taken.cancel.cancel();
  taken.port.reset();
  const runtime::JoinStatus ended = co_await taken.reader.join_for(kReaderWait);
  static_cast<void>(ended);  // however it ended, or not yet: it is let go
}

asio::awaitable<CommandResult> disconnect(AppState state) {
  runtime::Timed<void> closed =
      co_await runtime::with_timeout(kCloseLimit, close_connection(state.connection));
  if (!closed) {
    co_await abort_stored_session(state.connection);
  }
  co_return null_result();
}

}  // namespace tallowick::session
