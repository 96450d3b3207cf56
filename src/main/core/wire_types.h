#pragma once
// The values the serial service exchanges with the page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowick::core {

enum class Parity { None, Odd, Even };

// The numbering is the page's order; the port layer orders these differently,
// so conversions go by name, never by number.
enum class FlowControl { None = 0, Hardware = 1, Software = 2 };

// The `config` argument of `connect`.
struct SerialConfig {
  std::string port_name;
  std::uint32_t baud_rate = 9600;
  std::uint8_t data_bits = 8;
  std::uint8_t stop_bits = 1;
  Parity parity = Parity::None;
  FlowControl flow_control = FlowControl::None;
  std::uint64_t timeout_ms = 1000;

  bool operator==(const SerialConfig&) const = default;
};

// One entry of the port list.
struct PortRecord {
  std::string port_name;
  std::string port_type;  // "USB", "PCI", "Bluetooth" or "Unknown"
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  std::optional<std::string> serial_number;

  bool operator==(const PortRecord&) const = default;
};

// Payload of "serial-data".
struct SerialDataEvent {
  std::string hex;
  std::vector<std::uint8_t> bytes;
  std::uint64_t timestamp = 0;  // milliseconds since the UNIX epoch
};

// Payload of "serial-disconnect".
struct DisconnectEvent {
  std::string reason;
};

}  // namespace tallowick::core
