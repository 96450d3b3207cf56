#include "main/session/run_end.h"

#include <exception>
#include <future>
#include <utility>

#include <asio/awaitable.hpp>

#include "main/session/disconnect.h"

namespace tallowick::session {
namespace {

asio::awaitable<void> disconnect_then(PageSlot slot, std::promise<void> ended) {
  co_await disconnect(std::move(slot));
  ended.set_value();
}

}  // namespace

void end_session_at_run_end(runtime::Runtime& runtime, PageSlot slot) {
  std::promise<void> ended;
  auto done = ended.get_future();
  try {
    runtime.spawn(disconnect_then(std::move(slot), std::move(ended)));
  } catch (const std::exception&) {
    // Only a lack of memory keeps the task from starting. The session then
    // ends when the runtime does, which aborts its reader.
    return;
  }
  // A task that ends otherwise (aborted, failed) drops its promise, which
  // ends the wait too.
  done.wait();
}

}  // namespace tallowick::session
