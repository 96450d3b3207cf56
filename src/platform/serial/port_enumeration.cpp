#include "platform/serial/port_enumeration.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "platform/serial/io_error.h"

namespace tallowick::serial {
namespace fs = std::filesystem;
namespace {

// What the device's ancestors in sysfs tell about a tty.
struct Ancestry {
  BusType bus = BusType::Unknown;
  std::optional<UsbInfo> usb;
  bool legacy_8250 = false;  // driven by the serial8250 platform driver
};

std::string link_name(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// A sysfs attribute without its trailing newline; nothing when absent.
std::optional<std::string> read_attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    return std::nullopt;
  }
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

std::uint16_t read_hex_id(const fs::path& file) {
  const std::string text = read_attribute(file).value_or("");
  std::uint16_t id = 0;
  std::from_chars(text.data(), text.data() + text.size(), id, 16);
  return id;
}

UsbInfo read_usb_info(const fs::path& usb_device) {
  UsbInfo usb;
  usb.vendor_id = read_hex_id(usb_device / "idVendor");
  usb.product_id = read_hex_id(usb_device / "idProduct");
  usb.manufacturer = read_attribute(usb_device / "manufacturer");
  usb.product = read_attribute(usb_device / "product");
  usb.serial_number = read_attribute(usb_device / "serial");
  return usb;
}

// Walks up from the tty's device towards `stop` (the sysfs root).
Ancestry inspect(const fs::path& device, const fs::path& stop) {
  Ancestry found;
  bool driver_seen = false;
  for (fs::path dir = device; dir.has_relative_path() && dir != stop; dir = dir.parent_path()) {
    const std::string subsystem = link_name(dir / "subsystem");
    // Since Linux 6.8 a UART's tty hangs below "serial-base" port and
    // controller devices; the driver that registered the port sits above them.
    if (!driver_seen && subsystem != "serial-base") {
      driver_seen = true;
      found.legacy_8250 = link_name(dir / "driver") == "serial8250";
    }
    std::error_code ec;
    if (subsystem == "usb" && fs::exists(dir / "idVendor", ec)) {
      // The USB device itself; the interfaces below it have no idVendor.
      found.bus = BusType::Usb;
      found.usb = read_usb_info(dir);
      return found;
    }
    if (subsystem == "pci") {
      found.bus = BusType::Pci;
      return found;
    }
    if (subsystem == "bluetooth") {
      found.bus = BusType::Bluetooth;
      return found;
    }
  }
  return found;
}

// The legacy 8250 driver registers ttyS0..ttyS3 (or more) whether or not the
// machine has those UARTs. The serial core's `type` attribute of the tty
// tells: 0 (PORT_UNKNOWN) when no UART answered. It is read from sysfs rather
// than asked of the device, since opening a real port would raise and drop
// its modem lines under whatever is attached. Without the attribute the port
// is listed.
bool uart_absent(const fs::path& entry) {
  const auto type = read_attribute(entry / "type");
  return type && *type == "0";
}

std::optional<PortInfo> describe_tty(const fs::path& entry, const fs::path& dev_root,
                                     const fs::path& stop) {
  const std::string tty = entry.filename().string();
  PortInfo info;
  info.name = (dev_root / tty).string();
  // Bluetooth serial links are listed even while no connection gives them a
  // device in sysfs.
  if (tty.starts_with("rfcomm")) {
    info.bus = BusType::Bluetooth;
    return info;
  }
  std::error_code ec;
  const fs::path device = fs::canonical(entry / "device", ec);
  if (ec) {
    return std::nullopt;  // virtual consoles, pseudo-terminals: nothing behind them
  }
  Ancestry ancestry = inspect(device, stop);
  if (ancestry.legacy_8250 && uart_absent(entry)) {
    return std::nullopt;
  }
  info.bus = ancestry.bus;
  info.usb = std::move(ancestry.usb);
  return info;
}

std::string describe_failure(const fs::path& path, const std::error_code& ec) {
  return "cannot read " + path.string() + ": " + io_error_text(ec);
}

}  // namespace

Expected<std::vector<PortInfo>> enumerate_ports(const fs::path& sys_root,
                                                const fs::path& dev_root) {
  std::error_code ec;
  const fs::directory_iterator root_listing(sys_root, ec);
  if (ec) {
    return fail(describe_failure(sys_root, ec));
  }

  const fs::path class_tty = sys_root / "class" / "tty";
  fs::directory_iterator it(class_tty, ec);
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
    return std::vector<PortInfo>{};  // no tty class: a machine without ports
  }
  if (ec) {
    return fail(describe_failure(class_tty, ec));
  }

  const fs::path stop = fs::canonical(sys_root, ec);
  std::vector<PortInfo> ports;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (auto port = describe_tty(it->path(), dev_root, stop)) {
      ports.push_back(std::move(*port));
    }
  }
  if (ec) {
    return fail(describe_failure(class_tty, ec));
  }
  std::sort(ports.begin(), ports.end(),
            [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
  return ports;
}

}  // namespace tallowick::serial
