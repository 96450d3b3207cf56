#pragma once
// Writes a whole block to a port: the rest of the bytes again and again
// until the port has accepted them all. The caller holds the port's lock.

#include <cstdint>
#include <span>
#include <system_error>

#include <asio/awaitable.hpp>

#include "main/session/port_handle.h"
#include "platform/expected.h"

namespace tallowick::session {

using WriteResult = Expected<void, std::error_code>;

// Done once every byte is accepted; the port's error otherwise, or
// `serial::IoErrc::write_zero` for a write that accepted no byte. Bytes
// accepted before an error stay written.
asio::awaitable<WriteResult> write_all(PortHandle& port, std::span<const std::uint8_t> bytes);

}  // namespace tallowick::session
