#pragma once
// Where the running program's executable lies.

#include <filesystem>

#include "platform/expected.h"

namespace tallowick::shell {

// The executable's path with every link resolved, or the reason it cannot be
// found. Ask at start: once an update has been renamed over the file, the
// process's own link names the old, deleted program, so both the install
// and a restart must go by the path found before.
Expected<std::filesystem::path> running_executable();

}  // namespace tallowick::shell
