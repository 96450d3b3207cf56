#pragma once
// What the serial-port layer reports about one port of the machine.

#include <cstdint>
#include <optional>
#include <string>

namespace tallowick::serial {

enum class BusType { Usb, Pci, Bluetooth, Unknown };

struct UsbInfo {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
};

struct PortInfo {
  std::string name;  // the device path, e.g. "/dev/ttyUSB0"; what `open` takes back
  BusType bus = BusType::Unknown;
  std::optional<UsbInfo> usb;  // set for BusType::Usb only
};

}  // namespace tallowick::serial
