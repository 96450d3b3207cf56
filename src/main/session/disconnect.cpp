#include "main/session/disconnect.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "platform/runtime/time_limit.h"

namespace tallowick::session {
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseLimit = 2s;
constexpr auto kReaderWait = 500ms;

// Which session a close takes: the one it picks, or any when it is empty.
using SessionFilter = std::function<bool(const Connection&)>;

// The session in the slot that `which` picks, taken out of the slot.
std::optional<Connection> take(std::optional<Connection>& held, const SessionFilter& which) {
  if (!held || (which && !which(*held))) {
    return std::nullopt;
  }
  std::optional<Connection> taken = std::move(held);
  held.reset();
  return taken;
}

// Takes the session out of the slot, cancels its reader, drops its share of
// the port and waits up to 500 ms for the reader to end, holding the slot
// all the while. A reader still running then is left to end alone.
asio::awaitable<void> close_connection(PageSlot slot, SessionFilter which) {
  auto guard = co_await slot.lock();
  if (!guard) {
    co_return;
  }
  std::optional<Connection> taken = take(**guard, which);
  if (!taken) {
    co_return;
  }
  taken->cancel.cancel();
  taken->port.reset();
  const runtime::JoinStatus ended = co_await taken->reader.join_for(kReaderWait);
  static_cast<void>(ended);  // however it ended, or not yet: it is let go
}

// When the close ran out of time: the session that the slot then holds (if
// `which` picks it) is taken and its reader aborted, however long the slot
// takes to get.
asio::awaitable<void> abort_stored_session(const PageSlot& slot, const SessionFilter& which) {
  auto guard = co_await slot.lock();
  if (!guard) {
    co_return;
  }
  if (std::optional<Connection> taken = take(**guard, which)) {
    taken->reader.abort();
  }
}

// The close within its 2 s, then the fallback.
asio::awaitable<void> end_session(PageSlot slot, SessionFilter which) {
  runtime::Timed<void> closed =
      co_await runtime::with_timeout(kCloseLimit, close_connection(slot, which));
  if (!closed) {
    co_await abort_stored_session(slot, which);
  }
}

}  // namespace

asio::awaitable<CommandResult> disconnect(PageSlot slot) {
  co_await end_session(std::move(slot), {});
  co_return null_result();
}

asio::awaitable<void> end_session_of_gone_page(PageSlot shown) {
  // Named before the co_await: GCC 12 breaks the captures of a lambda made
  // inside a co_await expression.
  SessionFilter replaced = [page = shown.page()](const Connection& session) {
    return session.page.replaced_by(page);
  };
  co_await end_session(std::move(shown), std::move(replaced));
}

}  // namespace tallowick::session
