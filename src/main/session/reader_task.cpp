#include "main/session/reader_task.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "main/session/session_events.h"
#include "platform/runtime/time_limit.h"
#include "platform/serial/io_error.h"

namespace tallowick::session {
namespace {

using namespace std::chrono_literals;

constexpr auto kLockWait = 100ms;
constexpr auto kReadLimit = 200ms;
constexpr std::size_t kReadSize = 1024;
// Reads served at once, without a wait, before the reader lets the rest of
// its strand run once. Under a steady flood the reader would otherwise never
// reach a point where an abort could stop it.
constexpr int kReadsBeforeYield = 16;

using ReadBuffer = std::array<std::uint8_t, kReadSize>;
using PortLock = runtime::AsyncLock<PortHandle>;

enum class Step {
  again,          // nothing to report: try once more
  stop,           // the token was cancelled
  deliver,        // bytes arrived
  end_of_stream,  // the far end went away
  failed,         // a read error that ends the session
};

struct Attempt {
  Step step = Step::again;
  std::size_t bytes = 0;  // at the start of the buffer
  std::error_code error;
  bool waited = false;  // the attempt had to suspend
};

// A read error of this kind is retried at once; every other one ends the
// session.
bool retried_read_error(const std::error_code& error) {
  return serial::is_timeout_kind(error);
}

// One turn with the port: its lock, one read, the lock released on return.
// Data already there is taken without suspending.
asio::awaitable<Attempt> attempt_read(PortLock& port, ReadBuffer& buffer,
                                      const runtime::CancellationToken& cancel) {
  Attempt attempt;
  std::optional<PortLock::Guard> guard = port.try_lock();
  if (!guard) {
    attempt.waited = true;
    runtime::Timed<PortLock::Guard> granted = co_await port.lock_for(kLockWait);
    if (!granted) {
      co_return attempt;
    }
    guard.emplace(std::move(*granted));
  }
  PortHandle& stream = **guard;

  serial::IoResult result = stream.try_read_some(asio::buffer(buffer));
  if (result.error == asio::error::would_block) {
    attempt.waited = true;
    auto read = co_await runtime::with_timeout(
        kReadLimit, stream.async_read_some(asio::buffer(buffer), runtime::deferred));
    if (!read) {
      attempt.step = cancel.is_cancelled() ? Step::stop : Step::again;
      co_return attempt;
    }
    result = serial::IoResult{std::get<0>(*read), std::get<1>(*read)};
  }

  if (cancel.is_cancelled()) {
    attempt.step = Step::stop;  // what this read took is not reported
  } else if (result.error) {
    if (!retried_read_error(result.error)) {
      attempt.step = Step::failed;
      attempt.error = result.error;
    }
  } else if (result.bytes == 0) {
    attempt.step = Step::end_of_stream;
  } else {
    attempt.step = Step::deliver;
    attempt.bytes = result.bytes;
  }
  co_return attempt;
}

// Clears the slot, unless it holds another session by now: a newer session
// stored there is not this reader's to end.
asio::awaitable<void> clear_own_session(const ConnectionSlot& slot, const SharedPort& own) {
  auto guard = co_await slot->lock();
  std::optional<Connection>& held = *guard;
  if (held && held->port == own) {
    held.reset();
  }
}

asio::awaitable<void> end_session(const shell::AppHandle& app, std::string reason,
                                  const ConnectionSlot& slot, const SharedPort& own) {
  emit_serial_disconnect(app, std::move(reason));
  co_await clear_own_session(slot, own);
}

}  // namespace

asio::awaitable<void> reader_task(shell::AppHandle app, runtime::CancellationToken cancel,
                                  SharedPort port, ConnectionSlot slot) {
  auto executor = co_await asio::this_coro::executor;
  ReadBuffer buffer{};
  int reads_without_wait = 0;
  while (!cancel.is_cancelled()) {
    Attempt attempt = co_await attempt_read(*port, buffer, cancel);
    if (attempt.step == Step::stop) {
      break;
    }
    if (attempt.step == Step::end_of_stream) {
      co_await end_session(app, "Port closed (EOF)", slot, port);
      break;
    }
    if (attempt.step == Step::failed) {
      co_await end_session(app, "Read error: " + serial::io_error_text(attempt.error), slot, port);
      break;
    }
    if (attempt.step == Step::deliver) {
      // Only this task fills the buffer: the chunk stays as read until the
      // event carries its copy.
      emit_serial_data(app, std::span(buffer).first(attempt.bytes));
    }
    reads_without_wait = attempt.waited ? 0 : reads_without_wait + 1;
    if (reads_without_wait >= kReadsBeforeYield) {
      reads_without_wait = 0;
      co_await asio::post(executor, asio::use_awaitable);
    }
  }
  // The port closes here if this was its last holder.
  port.reset();
}

}  // namespace tallowick::session
