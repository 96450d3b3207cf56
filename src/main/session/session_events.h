#pragma once
// The events of an open session, as the reader task sends them to the page.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "shell/core/invocation.h"

namespace tallowick::session {

inline constexpr std::string_view kSerialDataEvent = "serial-data";
inline constexpr std::string_view kSerialDisconnectEvent = "serial-disconnect";

// Whole milliseconds since the UNIX epoch (truncated); 0 before the epoch.
std::uint64_t epoch_millis(std::chrono::system_clock::time_point now);

// "serial-data" for one received chunk: its hex text, its bytes and the
// time of delivery. A failing emit is ignored.
void emit_serial_data(const shell::AppHandle& app, std::span<const std::uint8_t> chunk);

// "serial-disconnect" with the reason the session ended. A failing emit is
// ignored.
void emit_serial_disconnect(const shell::AppHandle& app, std::string reason);

}  // namespace tallowick::session
