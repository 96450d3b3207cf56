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

bool picks(const SessionFilter& which, const std::optional<Connection>& held) {
  return held && (!which || which(*held));
}

// When the close ran out of time: the session that the slot then holds (if
// `which` picks it) is taken and its reader aborted, however long the slot
// takes to get.
asio::awaitable<void> abort_stored_session(const ConnectionSlot& slot, const SessionFilter& which) {
  auto guard = co_await slot->lock();
  std::optional<Connection>& held = *guard;
  if (!picks(which, held)) {
    co_return;
  }
  Connection left = std::move(*held);
  held.reset();
  left.reader.abort();
}

// The close within its 2 s, then the fallback.
asio::awaitable<void> end_session(ConnectionSlot slot, SessionFilter which) {
  runtime::Timed<void> closed =
      co_await runtime::with_timeout(kCloseLimit, close_connection(slot, which));
  if (!closed) {
    co_await abort_stored_session(slot, which);
  }
}

}  // namespace

asio::awaitable<void> close_connection(ConnectionSlot slot, SessionFilter which) {
  auto guard = co_await slot->lock();
  std::optional<Connection>& held = *guard;
  if (!picks(which, held)) {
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
  co_await end_session(state.connection, {});
  co_return null_result();
}

asio::awaitable<void> end_session_of_gone_page(AppState state,
                                               std::shared_ptr<const shell::ShownPages> pages) {
  // Named before the co_await: GCC 12 breaks the captures of a lambda made
  // inside a co_await expression.
  SessionFilter gone = [pages = std::move(pages)](const Connection& session) {
    return pages->gone(session.page);
  };
  co_await end_session(state.connection, std::move(gone));
}

}  // namespace tallowick::session
