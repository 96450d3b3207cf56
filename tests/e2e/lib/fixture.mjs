// A sysfs tree laid out as the kernel lays out USB serial adapters, for the
// program's port listing to read in place of the machine's own.
//
//   <root>/sys/devices/pci0000:00/0000:00:14.0               the host controller (pci)
//     usb1                                                   root hub (usb, idVendor)
//       1-1                                                  the adapter (usb, idVendor, strings)
//         1-1:1.0                                            its interface (usb, driver)
//           ttyUSB0                                          usb-serial port (usb-serial, driver)
//             tty/ttyUSB0                                    the tty (tty, dev, device -> ../../../ttyUSB0)
//   <root>/class-tty/ttyUSB0 -> the tty above                what is bound over /sys/class/tty
//
// Links are absolute: the tree lives in the test's temporary folder, and
// only the class folder is mounted where the program looks.
import fs from 'node:fs';
import path from 'node:path';

// The two adapters: the first is bound to the test's pseudo-terminal, the
// second has no device node, so opening it fails.
export const adapters = [
  {
    tty: 'ttyUSB0',
    usbPath: '1-1',
    minor: 0,
    driver: 'ftdi_sio',
    idVendor: '0403',
    idProduct: '6001',
    manufacturer: 'FTDI',
    product: 'FT232R USB UART',
    serial: 'A10K3X7Q',
  },
  {
    tty: 'ttyUSB1',
    usbPath: '1-2',
    minor: 1,
    driver: 'cp210x',
    idVendor: '10c4',
    idProduct: 'ea60',
    manufacturer: 'Silicon Labs',
    product: 'CP2102 USB to UART Bridge Controller',
    serial: '0001',
  },
];

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text + '\n');
}

function link(from, to) {
  fs.mkdirSync(path.dirname(from), { recursive: true });
  fs.symlinkSync(to, from);
}

/** Builds the tree under `root`; answers the folder to mount over /sys/class/tty. */
export function buildSysfsFixture(root) {
  const sys = path.join(root, 'sys');
  const bus = (name) => path.join(sys, 'bus', name);
  const busDriver = (name, driver) => path.join(bus(name), 'drivers', driver);
  const classTty = path.join(root, 'class-tty');
  fs.mkdirSync(classTty, { recursive: true });

  const pci = path.join(sys, 'devices', 'pci0000:00', '0000:00:14.0');
  link(path.join(pci, 'subsystem'), bus('pci'));
  link(path.join(pci, 'driver'), busDriver('pci', 'xhci_hcd'));
  write(path.join(pci, 'vendor'), '0x8086');
  write(path.join(pci, 'device'), '0xa36d');
  write(path.join(pci, 'class'), '0x0c0330');

  const hub = path.join(pci, 'usb1');
  link(path.join(hub, 'subsystem'), bus('usb'));
  link(path.join(hub, 'driver'), busDriver('usb', 'usb'));
  write(path.join(hub, 'idVendor'), '1d6b');
  write(path.join(hub, 'idProduct'), '0002');
  write(path.join(hub, 'manufacturer'), 'Linux 6.1.0-13-amd64 xhci-hcd');
  write(path.join(hub, 'product'), 'xHCI Host Controller');
  write(path.join(hub, 'serial'), '0000:00:14.0');

  for (const a of adapters) {
    const usb = path.join(hub, a.usbPath);
    link(path.join(usb, 'subsystem'), bus('usb'));
    link(path.join(usb, 'driver'), busDriver('usb', 'usb'));
    write(path.join(usb, 'idVendor'), a.idVendor);
    write(path.join(usb, 'idProduct'), a.idProduct);
    write(path.join(usb, 'manufacturer'), a.manufacturer);
    write(path.join(usb, 'product'), a.product);
    write(path.join(usb, 'serial'), a.serial);
    write(path.join(usb, 'bcdDevice'), '0600');
    write(path.join(usb, 'busnum'), '1');
    write(path.join(usb, 'devnum'), String(a.minor + 2));

    const iface = path.join(usb, `${a.usbPath}:1.0`);
    link(path.join(iface, 'subsystem'), bus('usb'));
    link(path.join(iface, 'driver'), busDriver('usb', a.driver));
    write(path.join(iface, 'bInterfaceNumber'), '00');
    write(path.join(iface, 'bInterfaceClass'), 'ff');

    const port = path.join(iface, a.tty);
    link(path.join(port, 'subsystem'), bus('usb-serial'));
    link(path.join(port, 'driver'), busDriver('usb-serial', a.driver));
    write(path.join(port, 'port_number'), '0');

    const tty = path.join(port, 'tty', a.tty);
    link(path.join(tty, 'subsystem'), '/sys/class/tty');
    link(path.join(tty, 'device'), '../../../' + a.tty);
    write(path.join(tty, 'dev'), `188:${a.minor}`);
    write(path.join(tty, 'uevent'), `MAJOR=188\nMINOR=${a.minor}\nDEVNAME=${a.tty}`);

    link(path.join(classTty, a.tty), tty);
  }

  // A virtual console: a class entry with nothing behind it, never listed.
  const console0 = path.join(sys, 'devices', 'virtual', 'tty', 'tty0');
  link(path.join(console0, 'subsystem'), '/sys/class/tty');
  write(path.join(console0, 'dev'), '4:0');
  link(path.join(classTty, 'tty0'), console0);

  return classTty;
}
