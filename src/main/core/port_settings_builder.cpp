/*
 * Validates a `SerialConfig` and fills `serial::PortSettings` from it. Stop bits and data bits are
 * the only fields checked, and the first bad one ends the build with a message. Parity and flow
 * control are mapped case by case by name. The millisecond time-out is split into seconds and a
 * remainder and saturates rather than overflowing.
 */
#include "main/core/port_settings_builder.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace tallowick::core {
namespace {

// `None`, and any value outside the named cases, falls through to `serial::Parity::None`.
serial::Parity to_port_parity(Parity parity) {
  switch (parity) {
    case Parity::Odd:
      return serial::Parity::Odd;
    case Parity::Even:
      return serial::Parity::Even;
    case Parity::None:
      break;
  }
  return serial::Parity::None;
}

// By name: the two enumerations number their values differently.
serial::FlowControl to_port_flow_control(FlowControl flow_control) {
  switch (flow_control) {
    case FlowControl::Hardware:
      return serial::FlowControl::Hardware;
    case FlowControl::Software:
      return serial::FlowControl::Software;
    case FlowControl::None:
      break;
  }
  return serial::FlowControl::None;
}

// Whole seconds plus the rest as nanoseconds. The settings hold a signed
// count of nanoseconds (about 292 years); longer time-outs saturate there
// instead of overflowing. No wait depends on this value.
std::chrono::nanoseconds to_timeout(std::uint64_t timeout_ms) {
  using std::chrono::nanoseconds;
  // One second below the largest whole-second count, so that adding the remainder of under 1e9 ns
  // cannot pass the maximum: 9223372035 s plus 999000000 ns still fits in int64.
  constexpr auto kMaxSeconds =
      static_cast<std::uint64_t>(nanoseconds::max().count() / 1'000'000'000) - 1;
  const std::uint64_t seconds = timeout_ms / 1000;
  if (seconds > kMaxSeconds) {
    return nanoseconds::max();
  }
  // For example, 1500 ms gives 1 s plus 500000000 ns, and 999 ms gives 0 s plus 999000000 ns.
  return std::chrono::seconds(static_cast<std::int64_t>(seconds)) +
         nanoseconds(static_cast<std::int64_t>(timeout_ms % 1000) * 1'000'000);
}

}  // namespace

Expected<serial::PortSettings> build_port_settings(const SerialConfig& config) {
  serial::PortSettings settings;
  // Stop bits are checked before data bits, so a config wrong in both reports only its stop bits.
  switch (config.stop_bits) {
    case 1:
      settings.stop_bits = serial::StopBits::One;
      break;
    case 2:
      settings.stop_bits = serial::StopBits::Two;
      break;
    default:
      // `uint8_t` promotes to an integer here, so the message shows a number such as 3 rather than
      // a character.
      return fail("Invalid stop bits: " + std::to_string(config.stop_bits) + " (must be 1 or 2)");
  }
  switch (config.data_bits) {
    case 5:
      settings.data_bits = serial::DataBits::Five;
      break;
    case 6:
      settings.data_bits = serial::DataBits::Six;
      break;
    case 7:
      settings.data_bits = serial::DataBits::Seven;
      break;
    case 8:
      settings.data_bits = serial::DataBits::Eight;
      break;
    default:
      return fail("Invalid data bits: " + std::to_string(config.data_bits) + " (must be 5-8)");
  }
  settings.port_name = config.port_name;
  settings.baud_rate = config.baud_rate;
  settings.parity = to_port_parity(config.parity);
  settings.flow_control = to_port_flow_control(config.flow_control);
  settings.timeout = to_timeout(config.timeout_ms);
  return settings;
}

}  // namespace tallowick::core
