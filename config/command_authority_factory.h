#pragma once
// Steps 9 to 11 of building the application context: the manifest table,
// the resolved permission table, and the command authority made from them.

#include <memory>

#include "platform/expected.h"
#include "shell/core/command_authority.h"

namespace tallowick::config {

Expected<std::unique_ptr<shell::CommandAuthority>> make_command_authority();

}  // namespace tallowick::config
