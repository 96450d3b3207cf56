#pragma once
// Baud rates through the kernel's termios2 interface, which takes any rate
// (e.g. 250000) rather than only the standard ones.

#include <cstdint>

#include "platform/expected.h"

namespace tallowick::serial {

// Sets both speeds of the open tty `fd` to `baud_rate`. Fails with the
// system's message when the driver refuses.
Expected<void> set_custom_baud(int fd, std::uint32_t baud_rate);

// The output speed the tty `fd` is set to.
Expected<std::uint32_t> read_baud_rate(int fd);

}  // namespace tallowick::serial
