#pragma once
// STAND-IN until the command dispatcher is wired in: takes no call, so the
// shell answers every own command with "Command {} not found".

#include "shell/invocation.h"

namespace tallowick::app {

inline bool stand_in_command_handler(shell::Invocation&) {
  return false;
}

}  // namespace tallowick::app
