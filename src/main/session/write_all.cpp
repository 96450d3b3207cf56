#include "main/session/write_all.h"

#include <cstddef>

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/use_awaitable.hpp>

#include "platform/serial/io_error.h"

namespace tallowick::session {
namespace {

// Offers the bytes once: at once when the port takes some, otherwise by
// waiting for it. A wait that is abandoned (an abort, a time limit) unwinds
// from here; a failure of the port comes back as a value.
asio::awaitable<serial::IoResult> write_some(PortHandle& port, asio::const_buffer bytes) {
  serial::IoResult quick = port.try_write_some(bytes);
  if (quick.error != asio::error::would_block) {
    co_return quick;
  }
  serial::IoResult waited;
  try {
    waited.bytes = co_await port.async_write_some(bytes, asio::use_awaitable);
  } catch (const std::system_error& error) {
    if (error.code() == asio::error::operation_aborted) {
      throw;
    }
    waited.error = error.code();
  }
  co_return waited;
}

}  // namespace

asio::awaitable<WriteResult> write_all(PortHandle& port, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    serial::IoResult written = co_await write_some(port, asio::buffer(bytes.data(), bytes.size()));
    if (written.error) {
      co_return Unexpected(written.error);
    }
    if (written.bytes == 0) {
      co_return Unexpected(make_error_code(serial::IoErrc::write_zero));
    }
    bytes = bytes.subspan(written.bytes);
  }
  co_return WriteResult();
}

}  // namespace tallowick::session
