#pragma once
// The one state object of the application: the serial session's slot and
// the virtual port's slot, both empty at start.
//
// The slots are shared by reference count: a copy of an `AppState` shares
// both slots with the original, so a task can keep what it needs beyond the
// command that started it. No task holds both slots at once.

#include <memory>
#include <optional>

#include "main/session/connection.h"
#include "virtual_port/virtual_port.h"

namespace tallowick::session {

struct AppState {
  ConnectionSlot connection =
      std::make_shared<runtime::AsyncLock<std::optional<Connection>>>(std::nullopt);
  virtual_port::VirtualLink virtual_link = virtual_port::make_virtual_link();
};

}  // namespace tallowick::session
