#pragma once
// The open serial port of a session, shared by reference count between the
// session record, the session's reader task and any write in flight. Each
// use of the stream holds the port's lock, so a read and a write never
// overlap. The port closes when its last holder lets go.

#include <memory>

#include "platform/runtime/async_lock.h"
#include "platform/serial/serial_port.h"

namespace tallowick::session {

using PortHandle = serial::SerialPort;
using SharedPort = std::shared_ptr<runtime::AsyncLock<PortHandle>>;

inline SharedPort share_port(PortHandle port) {
  return std::make_shared<runtime::AsyncLock<PortHandle>>(std::move(port));
}

}  // namespace tallowick::session
