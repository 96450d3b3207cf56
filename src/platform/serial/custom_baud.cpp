// <asm/termbits.h> defines its own `termios` and must not meet <termios.h>.
#include "platform/serial/custom_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/serial/io_error.h"

namespace tallowick::serial {

Expected<void> set_custom_baud(int fd, std::uint32_t baud_rate) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) {
    return fail(os_message(errno));
  }
  // Clears the standard speed bits for output and, shifted by IBSHIFT, for input, and sets BOTHER
  // in both, so the kernel takes c_ispeed and c_ospeed as the rate itself.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud_rate;
  t.c_ospeed = baud_rate;
  if (::ioctl(fd, TCSETS2, &t) != 0) {
    return fail(os_message(errno));
  }
  return {};
}

Expected<std::uint32_t> read_baud_rate(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) {
    return fail(os_message(errno));
  }
  // Only the output speed is reported, even when the input speed differs.
  return static_cast<std::uint32_t>(t.c_ospeed);
}

}  // namespace tallowick::serial
