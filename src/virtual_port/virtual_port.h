#pragma once
// A virtual serial port: a device path that other programs open, while this
// program holds the other end. This platform never creates one; the commands
// that read the slot still handle one that is stored there.

#include <memory>
#include <optional>
#include <string>

#include "main/session/port_handle.h"
#include "platform/runtime/async_lock.h"
#include "platform/runtime/join_handle.h"

namespace tallowick::virtual_port {

struct VirtualPort {
  std::string path;          // what other programs open
  session::SharedPort port;  // this program's end
  runtime::JoinHandle task;  // serves the port while it exists
};

// The `virtual_link` slot: empty when there is no virtual port.
using VirtualLink = std::shared_ptr<runtime::AsyncLock<std::optional<VirtualPort>>>;

inline VirtualLink make_virtual_link() {
  return std::make_shared<runtime::AsyncLock<std::optional<VirtualPort>>>(std::nullopt);
}

}  // namespace tallowick::virtual_port
