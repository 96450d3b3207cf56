#pragma once
// The line settings of a port as termios flags. Kept free of any I/O so the
// flags can be checked even where the device ignores some of them (a
// pseudo-terminal always runs 8 data bits without parity).
//
// Only this header and its source see <termios.h>; the kernel's termios2
// (for arbitrary baud rates) lives apart in custom_baud.cpp because the two
// headers cannot share a translation unit.

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/serial/port_settings.h"

namespace tallowick::serial {

// The speed constant of a standard baud rate (B9600 for 9600), or nothing
// when the rate has none and must be set through termios2.
std::optional<speed_t> standard_speed(std::uint32_t baud_rate) noexcept;

// `current` turned into raw mode with the given settings. Where the baud rate
// is standard it is set here; otherwise the speed is left as it was.
termios build_termios(const PortSettings& settings, termios current) noexcept;

}  // namespace tallowick::serial
