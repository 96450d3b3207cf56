/*
 * Opens the device node without blocking, reads its UART type with TIOCGSERIAL and closes it
 * again; a failed open or ioctl gives Unknown rather than Absent.
 */
#include "platform/serial/uart_probe.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tallowick::serial {

UartPresence probe_uart(const std::string& device_path) {
  const int fd = ::open(device_path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return UartPresence::Unknown;
  }
  serial_struct info{};
  const int result = ::ioctl(fd, TIOCGSERIAL, &info);
  ::close(fd);
  if (result != 0) {
    return UartPresence::Unknown;
  }
  return info.type == PORT_UNKNOWN ? UartPresence::Absent : UartPresence::Present;
}

}  // namespace tallowick::serial
