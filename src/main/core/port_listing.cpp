/*
 * Turns the platform's port descriptions into the page's records. `to_port_record` maps one port.
 * `list_available_ports` calls the injected enumerator once, keeps its order, and reports an empty
 * enumerator or a failed enumeration as a ProtocolError with a fixed prefix.
 */
#include "main/core/port_listing.h"

#include <string>
#include <utility>

namespace tallowick::core {
namespace {

std::string bus_type_word(serial::BusType bus) {
  switch (bus) {
    case serial::BusType::Usb:
      return "USB";
    case serial::BusType::Pci:
      return "PCI";
    case serial::BusType::Bluetooth:
      return "Bluetooth";
    case serial::BusType::Unknown:
      break;
  }
  return "Unknown";
}

}  // namespace

PortRecord to_port_record(const serial::PortInfo& port) {
  PortRecord record;
  record.port_name = port.name;
  record.port_type = bus_type_word(port.bus);
  // The three USB strings are copied only when the bus is USB and the USB details are present. In
  // every other case they stay empty optionals and serialize as null.
  if (port.bus == serial::BusType::Usb && port.usb) {
    record.manufacturer = port.usb->manufacturer;
    record.product = port.usb->product;
    record.serial_number = port.usb->serial_number;
  }
  return record;
}

Expected<std::vector<PortRecord>, SerialError> list_available_ports(
    const PortEnumerator& enumerate) {
  // Calling an empty std::function would throw `bad_function_call`, so that case is answered as an
  // error instead.
  if (!enumerate) {
    return Unexpected(
        SerialError{SerialErrorKind::ProtocolError, "Failed to enumerate ports: no enumerator"});
  }
  auto ports = enumerate();
  if (!ports) {
    return Unexpected(SerialError{SerialErrorKind::ProtocolError,
                                  "Failed to enumerate ports: " + std::move(ports).error()});
  }
  std::vector<PortRecord> records;
  records.reserve(ports->size());
  for (const serial::PortInfo& port : *ports) {
    records.push_back(to_port_record(port));
  }
  return records;
}

}  // namespace tallowick::core
