#pragma once
// An open serial port: one exclusive holder, an asynchronous byte stream.
//
//   HeldPorts held;                                    // one per program
//   auto opened = serial::open_device(settings, held);  // blocking
//   if (!opened) return fail("Failed to open " + name + ": " + opened.error());
//   auto port = serial::attach_port(std::move(*opened), executor);
//   auto [ec, n] = co_await port->async_read_some(
//       asio::buffer(buf), asio::experimental::as_tuple(asio::use_awaitable));
//   // n == 0 without error: the stream has ended (the device went away)
//
// Opening blocks while the system opens the device and applies the
// settings, so `open_device` runs off the threads that serve other work;
// `attach_port` then ties its result to an executor.
// Closing is dropping the object: the close itself runs on a thread of its
// own, and the port stays held until it has finished (see HeldPorts).

#include <cstddef>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associator.hpp>
#include <asio/async_result.hpp>
#include <asio/buffer.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "platform/expected.h"
#include "platform/serial/held_ports.h"
#include "platform/serial/io_error.h"
#include "platform/serial/port_settings.h"

namespace tallowick::serial {

// The outcome of a non-blocking read or write. `error` is
// `asio::error::would_block` when nothing could be done at once.
struct IoResult {
  std::error_code error;
  std::size_t bytes = 0;
};

class SerialPort;

// A port that `open_device` opened and set up, not yet tied to an executor.
// Dropping it closes the port as dropping a SerialPort does.
class OpenedPort {
 public:
  OpenedPort(OpenedPort&& other) noexcept;
  OpenedPort& operator=(OpenedPort&&) = delete;
  OpenedPort(const OpenedPort&) = delete;
  OpenedPort& operator=(const OpenedPort&) = delete;
  ~OpenedPort();

  int native_handle() const { return fd_; }

 private:
  friend Expected<OpenedPort> open_device(const PortSettings& settings, HeldPorts& held);
  friend Expected<SerialPort> attach_port(OpenedPort opened, const asio::any_io_executor& executor);
  OpenedPort(int fd, HeldPorts::Hold hold);

  int fd_;
  HeldPorts::Hold hold_;
};

// Opens `settings.port_name` for this program alone and applies the
// settings: a blocking call. The error is the text for the
// user, for a refusal by the system its message, e.g. "No such file or
// directory"; a port that this program holds, or whose close has not ended,
// is "Device or resource busy".
Expected<OpenedPort> open_device(const PortSettings& settings, HeldPorts& held);

// Ties an opened port to `executor` for its asynchronous reads and writes.
Expected<SerialPort> attach_port(OpenedPort opened, const asio::any_io_executor& executor);

namespace detail {

// Hands a read's outcome on, with the end of the stream turned into a
// completion of zero bytes without error.
template <typename Handler>
struct EndOfStreamHandler {
  Handler handler;
  int fd;  // the port's descriptor, open while the read is in flight

  void operator()(std::error_code ec, std::size_t bytes) {
    if (ends_stream(ec, fd)) {
      ec.clear();
      bytes = 0;
    }
    std::move(handler)(ec, bytes);
  }
};

}  // namespace detail

class SerialPort {
 public:
  using executor_type = asio::any_io_executor;

  SerialPort(SerialPort&& other) noexcept = default;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  executor_type get_executor() { return stream_.get_executor(); }
  int native_handle() { return stream_.native_handle(); }

  // Completes with (error, bytes) as soon as some bytes are available, at most
  // the buffer's size. Zero bytes without error: end of stream. A read that is
  // cancelled through the token's cancellation slot before it completes has
  // taken no bytes; the next read returns them. An empty buffer completes at
  // once with zero bytes, so always offer room for at least one.
  template <typename MutableBufferSequence, typename CompletionToken>
  auto async_read_some(const MutableBufferSequence& buffers, CompletionToken&& token) {
    return asio::async_initiate<CompletionToken, void(std::error_code, std::size_t)>(
        [this](auto handler, const MutableBufferSequence& b) {
          using Handler = std::decay_t<decltype(handler)>;
          stream_.async_read_some(
              b, detail::EndOfStreamHandler<Handler>{std::move(handler), stream_.native_handle()});
        },
        token, buffers);
  }

  // Completes with (error, bytes) once some or all of the bytes are accepted.
  template <typename ConstBufferSequence, typename CompletionToken>
  auto async_write_some(const ConstBufferSequence& buffers, CompletionToken&& token) {
    return stream_.async_write_some(buffers, std::forward<CompletionToken>(token));
  }

  // Reads what is there without waiting: would_block when nothing is,
  // zero bytes without error at end of stream.
  IoResult try_read_some(asio::mutable_buffer buffer);
  // Writes what the port accepts without waiting: would_block when it takes nothing.
  IoResult try_write_some(asio::const_buffer buffer);

 private:
  friend Expected<SerialPort> attach_port(OpenedPort, const asio::any_io_executor&);

  // Takes over a descriptor that already holds the exclusive mode and lock.
  SerialPort(asio::posix::stream_descriptor stream, HeldPorts::Hold hold);
  // Hands the descriptor to its close, which runs on a thread of its own.
  void release();

  asio::posix::stream_descriptor stream_;
  HeldPorts::Hold hold_;
};

}  // namespace tallowick::serial

// The read's wrapper keeps the executor, allocator and cancellation slot of
// the handler it wraps, so per-operation cancellation reaches the read.
template <template <typename, typename> class Associator, typename Handler,
          typename DefaultCandidate>
struct asio::associator<Associator, tallowick::serial::detail::EndOfStreamHandler<Handler>,
                        DefaultCandidate> : Associator<Handler, DefaultCandidate> {
  static typename Associator<Handler, DefaultCandidate>::type get(
      const tallowick::serial::detail::EndOfStreamHandler<Handler>& h,
      const DefaultCandidate& c = DefaultCandidate()) noexcept {
    return Associator<Handler, DefaultCandidate>::get(h.handler, c);
  }
};
