/*
 * Checks how enumerated serial ports become port records and how failures are reported.
 * to_port_record maps the bus type to a name and copies the USB strings. list_available_ports
 * calls an enumerator it is given and converts each port in order. describe_error puts each error
 * kind's label before its message.
 */
#include "main/core/port_listing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/core/json_writer.h"

namespace tallowick::core {
namespace {

// Fixes the manufacturer and product strings so that tests vary only the name and the serial
// number.
serial::PortInfo usb_port(std::string name, std::optional<std::string> serial_number) {
  return {std::move(name), serial::BusType::Usb,
          serial::UsbInfo{0x0403, 0x6001, std::move(serial_number), "FTDI", "FT232R USB UART"}};
}

TEST(ToPortRecord, CopiesUsbStringsForUsbPortsOnly) {
  EXPECT_EQ(to_port_record(usb_port("/dev/ttyUSB0", "A50285BI")),
            (PortRecord{"/dev/ttyUSB0", "USB", "FTDI", "FT232R USB UART", "A50285BI"}));
  EXPECT_EQ(to_port_record(usb_port("/dev/ttyUSB1", std::nullopt)),
            (PortRecord{"/dev/ttyUSB1", "USB", "FTDI", "FT232R USB UART", std::nullopt}));
  // A USB port with empty USB details still reports "USB", with all three strings absent.
  EXPECT_EQ(to_port_record({"/dev/ttyACM0", serial::BusType::Usb, serial::UsbInfo{}}),
            (PortRecord{"/dev/ttyACM0", "USB", std::nullopt, std::nullopt, std::nullopt}));
  // Non-USB bus types carry no USB details, so all three strings stay absent whatever the bus.
  EXPECT_EQ(to_port_record({"/dev/ttyS4", serial::BusType::Pci, std::nullopt}),
            (PortRecord{"/dev/ttyS4", "PCI", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(to_port_record({"/dev/rfcomm0", serial::BusType::Bluetooth, std::nullopt}),
            (PortRecord{"/dev/rfcomm0", "Bluetooth", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(to_port_record({"/dev/ttyAMA0", serial::BusType::Unknown, std::nullopt}),
            (PortRecord{"/dev/ttyAMA0", "Unknown", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(ListAvailablePorts, KeepsTheEnumeratorsOrder) {
  // The enumerator is passed in as a callable returning Expected, so a test can supply a port list
  // or a failure directly.
  auto ports = list_available_ports([]() -> Expected<std::vector<serial::PortInfo>> {
    return std::vector<serial::PortInfo>{
        {"/dev/ttyS4", serial::BusType::Pci, std::nullopt},
        usb_port("/dev/ttyUSB0", std::nullopt),
    };
  });
  ASSERT_TRUE(ports.has_value());
  ASSERT_EQ(ports->size(), 2u);
  EXPECT_EQ((*ports)[0].port_name, "/dev/ttyS4");
  EXPECT_EQ((*ports)[1].port_type, "USB");
  // Records keep the enumerator's order, PCI before USB here, instead of being sorted by name or
  // type.
  EXPECT_EQ(serialize_port_records(*ports),
            R"([{"port_name":"/dev/ttyS4","port_type":"PCI","manufacturer":null,"product":null,)"
            R"("serial_number":null},{"port_name":"/dev/ttyUSB0","port_type":"USB",)"
            R"("manufacturer":"FTDI","product":"FT232R USB UART","serial_number":null}])");
}

TEST(ListAvailablePorts, NoPortsIsAnEmptyList) {
  auto ports = list_available_ports(
      []() -> Expected<std::vector<serial::PortInfo>> { return std::vector<serial::PortInfo>{}; });
  ASSERT_TRUE(ports.has_value());
  EXPECT_TRUE(ports->empty());
  EXPECT_EQ(serialize_port_records(*ports), "[]");
}

TEST(ListAvailablePorts, EnumerationFailureIsAProtocolError) {
  auto ports = list_available_ports([]() -> Expected<std::vector<serial::PortInfo>> {
    return fail("Permission denied (os error 13)");
  });
  ASSERT_FALSE(ports.has_value());
  EXPECT_EQ(ports.error().kind, SerialErrorKind::ProtocolError);
  // An enumeration failure becomes a ProtocolError whose message gets "Failed to enumerate ports:
  // " put in front, and describe_error then adds the kind's label.
  EXPECT_EQ(describe_error(ports.error()),
            "Protocol error: Failed to enumerate ports: Permission denied (os error 13)");
}

// NotConnected prints only its label and drops the message; every other kind prints its label, a
// colon, a blank and the message as given, even an empty one.
TEST(DescribeError, PrefixesEachKind) {
  const std::pair<SerialError, std::string> cases[] = {
      {{SerialErrorKind::ConnectionFailed, "x"}, "Connection failed: x"},
      {{SerialErrorKind::Timeout, "x"}, "Timeout: x"},
      {{SerialErrorKind::ReadFailed, "x"}, "Read failed: x"},
      {{SerialErrorKind::WriteFailed, ""}, "Write failed: "},
      {{SerialErrorKind::NotConnected, "ignored"}, "Not connected"},
      {{SerialErrorKind::InvalidConfig, "x"}, "Invalid config: x"},
      {{SerialErrorKind::ProtocolError, "a: b"}, "Protocol error: a: b"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(describe_error(error), text);
  }
}

}  // namespace
}  // namespace tallowick::core
