#pragma once
// `send`: writes one block of bytes to the open session's port within 5 s.

#include <cstdint>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "main/session/command_result.h"
#include "main/session/page_slot.h"
#include "main/session/port_handle.h"
#include "main/session/write_all.h"

namespace tallowick::session {

// Answers `null`; "Not connected" (checked first, and the answer too when
// the page that asks has gone); the hex reader's texts; "Write failed: {}";
// or "Write timed out (port may be misconfigured)". The slot is released
// before the port's lock is asked for.
asio::awaitable<CommandResult> send(PageSlot slot, std::string data, std::string format);

// Takes the port's lock and writes every byte; the lock is released when it
// ends, also when it is abandoned at a time limit.
asio::awaitable<WriteResult> write_to_port(SharedPort port, std::vector<std::uint8_t> bytes);

}  // namespace tallowick::session
