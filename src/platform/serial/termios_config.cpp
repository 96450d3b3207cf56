/*
 * Turns PortSettings into termios flags without touching a device. build_termios starts from the
 * port's current termios, forces raw mode, then applies data bits, stop bits, parity, flow control
 * and, for a rate found in the table, the speed. apply_settings in serial_port.cpp calls
 * build_termios and tcsetattr, then uses standard_speed to decide whether set_custom_baud must set
 * the rate instead.
 */
#include "platform/serial/termios_config.h"

#include <array>
#include <utility>

namespace tallowick::serial {
namespace {

// Rates that have a named speed constant; any other rate, e.g. 250000, has no entry and is left to
// set_custom_baud.
constexpr std::array<std::pair<std::uint32_t, speed_t>, 31> kStandardSpeeds{{
    {0, B0},
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
}};

// The final return covers a DataBits value outside the four cases, which falls back to 8 bits.
tcflag_t character_size(DataBits bits) noexcept {
  switch (bits) {
    case DataBits::Five:
      return CS5;
    case DataBits::Six:
      return CS6;
    case DataBits::Seven:
      return CS7;
    case DataBits::Eight:
      return CS8;
  }
  return CS8;
}

}  // namespace

// Linear scan: 115200 gives B115200, 250000 gives nothing.
std::optional<speed_t> standard_speed(std::uint32_t baud_rate) noexcept {
  for (const auto& [rate, speed] : kStandardSpeeds) {
    if (rate == baud_rate) {
      return speed;
    }
  }
  return std::nullopt;
}

termios build_termios(const PortSettings& settings, termios t) noexcept {
  // Raw mode, as cfmakeraw: bytes pass untouched in both directions.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Ignore the modem's carrier line and enable the receiver.
  t.c_cflag |= CLOCAL | CREAD;

  // A read returns as soon as one byte is there, with no inter-byte timer.
  // The descriptor is non-blocking, so a read never waits on this either:
  // the event loop waits for readiness instead.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  // CSIZE is cleared first because the CSn values share those bits: OR-ing CS7 into a port left at
  // CS8 would still read as CS8.
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | character_size(settings.data_bits);

  if (settings.stop_bits == StopBits::Two) {
    t.c_cflag |= CSTOPB;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }

  // None clears INPCK and sets IGNPAR, so parity errors are ignored; Odd and Even enable INPCK and
  // clear IGNPAR.
  switch (settings.parity) {
    case Parity::None:
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
      t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
      t.c_iflag |= IGNPAR;
      break;
    case Parity::Odd:
      t.c_cflag |= PARENB | PARODD;
      t.c_iflag |= INPCK;
      t.c_iflag &= ~static_cast<tcflag_t>(IGNPAR);
      break;
    case Parity::Even:
      t.c_cflag = (t.c_cflag | PARENB) & ~static_cast<tcflag_t>(PARODD);
      t.c_iflag |= INPCK;
      t.c_iflag &= ~static_cast<tcflag_t>(IGNPAR);
      break;
  }

  // Cleared first so that a port left in hardware flow mode loses it under None or Software; IXON
  // and IXOFF were already cleared by the raw-mode step.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  switch (settings.flow_control) {
    case FlowControl::None:
      break;
    case FlowControl::Software:
      t.c_iflag |= IXON | IXOFF;
      break;
    case FlowControl::Hardware:
      t.c_cflag |= CRTSCTS;
      break;
  }

  // For a non-standard rate the speed already in `t` stays.
  if (auto speed = standard_speed(settings.baud_rate)) {
    cfsetspeed(&t, *speed);
  }
  return t;
}

}  // namespace tallowick::serial
