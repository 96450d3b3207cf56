/*
 * Resolves /proc/self/exe to the executable's real path, or fails with the system's reason.
 */
#include "shell/core/running_executable.h"

#include <system_error>

namespace tallowick::shell {

Expected<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return fail("cannot find the running executable: " + error.message());
  return path;
}

}  // namespace tallowick::shell
