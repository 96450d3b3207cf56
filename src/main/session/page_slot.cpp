/*
 * Waits for the slot's lock, then checks the page; for a gone page, the guard drops on return.
 */
#include "main/session/page_slot.h"

namespace tallowick::session {

asio::awaitable<std::optional<PageSlot::Guard>> PageSlot::lock() const {
  Guard guard = co_await slot_->lock();
  if (pages_->gone(page_)) {
    co_return std::nullopt;
  }
  co_return std::move(guard);
}

}  // namespace tallowick::session
