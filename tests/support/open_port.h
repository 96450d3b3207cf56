#pragma once
// Opens a port in one blocking call, as the tests may: `open_device` and
// `attach_port` together. The program runs them apart, the open off the
// threads that serve other work.

#include <asio/any_io_executor.hpp>

#include "platform/expected.h"
#include "platform/serial/held_ports.h"
#include "platform/serial/port_settings.h"
#include "platform/serial/serial_port.h"

namespace tallowick::serial {

inline Expected<SerialPort> open_port(const PortSettings& settings,
                                      const asio::any_io_executor& executor, HeldPorts& held) {
  auto opened = open_device(settings, held);
  if (!opened) {
    return fail(std::move(opened).error());
  }
  return attach_port(std::move(*opened), executor);
}

}  // namespace tallowick::serial
