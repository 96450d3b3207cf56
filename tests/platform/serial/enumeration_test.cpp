// Port listing on small sysfs trees laid out as the kernel lays them out.

#include "platform/serial/port_enumeration.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tallowick::serial {
namespace {

namespace fs = std::filesystem;

class SysfsTree {
 public:
  SysfsTree()
      : root_(fs::temp_directory_path() /
              ("tallowick-sysfs-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~SysfsTree() { fs::remove_all(root_); }

  fs::path sys() const { return root_; }

  // A device directory below devices/, with its bus and driver links.
  void device(const std::string& path, const std::string& subsystem,
              const std::string& driver = "") {
    const fs::path dir = root_ / "devices" / path;
    fs::create_directories(dir);
    fs::create_directories(root_ / "bus" / subsystem / "drivers");
    fs::create_directory_symlink(root_ / "bus" / subsystem, dir / "subsystem");
    if (!driver.empty()) {
      fs::create_directories(root_ / "bus" / subsystem / "drivers" / driver);
      fs::create_directory_symlink(root_ / "bus" / subsystem / "drivers" / driver, dir / "driver");
    }
  }

  void attribute(const std::string& device_path, const std::string& name,
                 const std::string& value) {
    std::ofstream(root_ / "devices" / device_path / name) << value << '\n';
  }

  // A tty class device below `parent`; with an empty `parent` it is virtual
  // (a console or pty) and has no device link. `uart_type` is the serial
  // core's `type` attribute, if the tty has one.
  void tty(const std::string& name, const std::string& parent,
           std::optional<std::string> uart_type = std::nullopt) {
    const std::string home = parent.empty() ? "virtual/tty" : parent + "/tty";
    const fs::path dir = root_ / "devices" / home / name;
    fs::create_directories(dir);
    if (!parent.empty()) {
      fs::create_directory_symlink(root_ / "devices" / parent, dir / "device");
    }
    if (uart_type) {
      std::ofstream(dir / "type") << *uart_type << '\n';
    }
    fs::create_directories(root_ / "class" / "tty");
    fs::create_directory_symlink(fs::relative(dir, root_ / "class" / "tty"),
                                 root_ / "class" / "tty" / name);
  }

 private:
  fs::path root_;
};

void usb_serial_devices(SysfsTree& t) {
  const std::string hub = "pci0000:00/0000:00:14.0/usb1";
  t.device("pci0000:00", "platform");
  t.device("pci0000:00/0000:00:14.0", "pci", "xhci_hcd");
  t.device(hub, "usb", "usb");
  t.attribute(hub, "idVendor", "1d6b");

  // FTDI adapter: usb-serial port below the interface below the USB device.
  t.device(hub + "/1-2", "usb", "usb");
  t.attribute(hub + "/1-2", "idVendor", "0403");
  t.attribute(hub + "/1-2", "idProduct", "6001");
  t.attribute(hub + "/1-2", "manufacturer", "FTDI");
  t.attribute(hub + "/1-2", "product", "FT232R USB UART");
  t.attribute(hub + "/1-2", "serial", "A50285BI");
  t.device(hub + "/1-2/1-2:1.0", "usb", "ftdi_sio");
  t.device(hub + "/1-2/1-2:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
  t.tty("ttyUSB0", hub + "/1-2/1-2:1.0/ttyUSB0");

  // CDC ACM board without a serial number: the tty hangs off the interface.
  t.device(hub + "/1-3", "usb", "usb");
  t.attribute(hub + "/1-3", "idVendor", "2341");
  t.attribute(hub + "/1-3", "idProduct", "0043");
  t.attribute(hub + "/1-3", "manufacturer", "Arduino (www.arduino.cc)");
  t.attribute(hub + "/1-3", "product", "Uno");
  t.device(hub + "/1-3/1-3:1.0", "usb", "cdc_acm");
  t.tty("ttyACM0", hub + "/1-3/1-3:1.0");
}

void uart_devices(SysfsTree& t) {
  // PCI card, with the serial-base layers of Linux 6.8 and later.
  t.device("pci0000:00/0000:03:00.0", "pci", "serial");
  t.device("pci0000:00/0000:03:00.0/0000:03:00.0:0", "serial-base", "ctrl");
  t.device("pci0000:00/0000:03:00.0/0000:03:00.0:0/0000:03:00.0:0.0", "serial-base", "port");
  t.tty("ttyS4", "pci0000:00/0000:03:00.0/0000:03:00.0:0/0000:03:00.0:0.0");

  // A UART found through PnP, as on this machine.
  t.device("pnp0/00:00", "pnp", "serial");
  t.device("pnp0/00:00/00:00:0", "serial-base", "ctrl");
  t.device("pnp0/00:00/00:00:0/00:00:0.0", "serial-base", "port");
  t.tty("ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "0");

  // The legacy serial8250 ports, new layout (ttyS1, ttyS2, ttyS5) and old
  // (ttyS3): type 0 where no UART answered, none where the kernel gives no
  // type. ttyS0 reports no UART either, but another driver holds it.
  t.device("platform/serial8250", "platform", "serial8250");
  t.device("platform/serial8250/serial8250:0", "serial-base", "ctrl");
  const std::pair<std::string, std::optional<std::string>> legacy[] = {
      {"1", "0"}, {"2", "4"}, {"5", std::nullopt}};
  for (const auto& [n, type] : legacy) {
    t.device("platform/serial8250/serial8250:0/serial8250:0." + n, "serial-base", "port");
    t.tty("ttyS" + n, "platform/serial8250/serial8250:0/serial8250:0." + n, type);
  }
  t.tty("ttyS3", "platform/serial8250", "0");

  // An on-chip UART.
  t.device("platform/soc/fe201000.serial", "platform", "uart-pl011");
  t.tty("ttyAMA0", "platform/soc/fe201000.serial");
}

void virtual_ttys(SysfsTree& t) {
  for (const std::string n : {"console", "ptmx", "tty", "tty0", "tty1"}) {
    t.tty(n, "");
  }
  t.tty("rfcomm0", "");
}

TEST(EnumeratePorts, ListsRealPortsWithTheirBus) {
  SysfsTree t;
  usb_serial_devices(t);
  uart_devices(t);
  virtual_ttys(t);

  auto ports = enumerate_ports(t.sys(), "/dev");
  ASSERT_TRUE(ports) << ports.error();

  const std::vector<std::pair<std::string, BusType>> expected = {
      {"/dev/rfcomm0", BusType::Bluetooth}, {"/dev/ttyACM0", BusType::Usb},
      {"/dev/ttyAMA0", BusType::Unknown},   {"/dev/ttyS0", BusType::Unknown},
      {"/dev/ttyS2", BusType::Unknown},     {"/dev/ttyS4", BusType::Pci},
      {"/dev/ttyS5", BusType::Unknown},     {"/dev/ttyUSB0", BusType::Usb},
  };
  ASSERT_EQ(ports->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PortInfo& port = (*ports)[i];
    EXPECT_EQ(port.name, expected[i].first);
    EXPECT_EQ(port.bus, expected[i].second) << port.name;
    EXPECT_EQ(port.usb.has_value(), port.bus == BusType::Usb) << port.name;
  }

  const UsbInfo& ftdi = *(*ports)[7].usb;
  EXPECT_EQ(ftdi.vendor_id, 0x0403);
  EXPECT_EQ(ftdi.product_id, 0x6001);
  EXPECT_EQ(ftdi.manufacturer, "FTDI");
  EXPECT_EQ(ftdi.product, "FT232R USB UART");
  EXPECT_EQ(ftdi.serial_number, "A50285BI");

  const UsbInfo& arduino = *(*ports)[1].usb;
  EXPECT_EQ(arduino.vendor_id, 0x2341);
  EXPECT_EQ(arduino.product_id, 0x0043);
  EXPECT_EQ(arduino.manufacturer, "Arduino (www.arduino.cc)");
  EXPECT_EQ(arduino.product, "Uno");
  EXPECT_EQ(arduino.serial_number, std::nullopt);
}

TEST(EnumeratePorts, NamesAreDeviceNodesBelowTheDevRoot) {
  SysfsTree t;
  usb_serial_devices(t);
  auto ports = enumerate_ports(t.sys(), "/srv/devices");
  ASSERT_TRUE(ports) << ports.error();
  ASSERT_EQ(ports->size(), 2u);
  EXPECT_EQ((*ports)[0].name, "/srv/devices/ttyACM0");
  EXPECT_EQ((*ports)[1].name, "/srv/devices/ttyUSB0");
}

TEST(EnumeratePorts, MachineWithoutPortsIsAnEmptyList) {
  SysfsTree bare;  // no class/tty at all
  auto none = enumerate_ports(bare.sys(), "/dev");
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  SysfsTree consoles;
  for (const std::string n : {"console", "tty0", "ptmx"}) {
    consoles.tty(n, "");
  }
  auto only_virtual = enumerate_ports(consoles.sys(), "/dev");
  ASSERT_TRUE(only_virtual) << only_virtual.error();
  EXPECT_TRUE(only_virtual->empty());
}

TEST(EnumeratePorts, UnreadableRootIsAnError) {
  auto ports = enumerate_ports("/tallowick/no/such/sys", "/dev");
  ASSERT_FALSE(ports);
  EXPECT_EQ(ports.error(),
            "cannot read /tallowick/no/such/sys: No such file or directory (os error 2)");
}

TEST(EnumeratePorts, RealMachineListsWithoutFailing) {
  auto ports = enumerate_ports();
  ASSERT_TRUE(ports) << ports.error();
  for (const PortInfo& port : *ports) {
    EXPECT_TRUE(port.name.starts_with("/dev/")) << port.name;
  }
}

}  // namespace
}  // namespace tallowick::serial
