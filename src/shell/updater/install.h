#pragma once
// Putting a new executable in place of the running one.

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/expected.h"

namespace tallowick::shell::updater {

// Replaces `target` with `bytes` atomically: the bytes go to a temporary file
// in the same directory, are flushed to disk, get the mode of `target`, and
// the temporary file is renamed over `target`. On failure `target` is left as
// it was and the temporary file is removed. Installs whatever it is given:
// only call it with a verified update (see install_update).
Expected<void> replace_executable(const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes);

}  // namespace tallowick::shell::updater
