// The termios flags of the settings a pseudo-terminal cannot show: it always
// runs 8 data bits without parity, whatever it is asked for.

#include "platform/serial/termios_config.h"

#include <gtest/gtest.h>

namespace tallowick::serial {
namespace {

// cooked() gives build_termios a starting point with canonical input, CR translation, XON/IXANY,
// odd parity, RTS/CTS and 9600 baud already set, so each test can see whether the built termios
// clears or replaces these flags.
termios cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXANY | ISTRIP | IGNPAR;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_cflag = CS8 | PARENB | PARODD | CRTSCTS | HUPCL;
  cfsetspeed(&t, B9600);
  return t;
}

// Masking with CSIZE compares only the size field. The Five case expects CS5 against the CS8 in
// cooked(), so it holds only if the old size is cleared and not merged.
TEST(BuildTermios, DataBitsSetTheCharacterSize) {
  const std::pair<DataBits, tcflag_t> cases[] = {
      {DataBits::Five, CS5}, {DataBits::Six, CS6}, {DataBits::Seven, CS7}, {DataBits::Eight, CS8}};
  for (const auto& [bits, size] : cases) {
    PortSettings s;
    s.data_bits = bits;
    EXPECT_EQ(build_termios(s, cooked()).c_cflag & CSIZE, size);
  }
}

// None clears both PARENB and PARODD from the base and keeps only IGNPAR. Odd sets both bits, and
// Even sets PARENB alone; both turn INPCK on and IGNPAR off. Streaming the parity as an int names
// the failing case.
TEST(BuildTermios, ParitySetsGenerationAndChecking) {
  const struct {
    Parity parity;
    tcflag_t cflag;  // of PARENB | PARODD
    tcflag_t iflag;  // of INPCK | IGNPAR
  } cases[] = {
      {Parity::None, 0, IGNPAR},
      {Parity::Odd, PARENB | PARODD, INPCK},
      {Parity::Even, PARENB, INPCK},
  };
  for (const auto& c : cases) {
    PortSettings s;
    s.parity = c.parity;
    const termios t = build_termios(s, cooked());
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.cflag) << static_cast<int>(c.parity);
    EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR), c.iflag) << static_cast<int>(c.parity);
  }
}

// Hardware maps only to CRTSCTS, and Software only to IXON plus IXOFF. IXANY, which cooked() sets,
// must be cleared for all three modes.
TEST(BuildTermios, FlowControlByNameNeverSwapped) {
  const struct {
    FlowControl flow;
    bool rts_cts;
    bool xon_xoff;
  } cases[] = {
      {FlowControl::None, false, false},
      {FlowControl::Software, false, true},
      {FlowControl::Hardware, true, false},
  };
  for (const auto& c : cases) {
    PortSettings s;
    s.flow_control = c.flow;
    const termios t = build_termios(s, cooked());
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon_xoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon_xoff);
    EXPECT_EQ(t.c_iflag & IXANY, 0u);
  }
}

// 115200 has a B constant and becomes the output speed. 250000 has none, so standard_speed is
// false for it and the built termios keeps the base's B9600. A rate of 0 yields B0.
TEST(BuildTermios, StandardRatesSetHereOthersLeftForTermios2) {
  PortSettings s;
  s.baud_rate = 115200;
  const termios standard = build_termios(s, cooked());
  EXPECT_EQ(cfgetospeed(&standard), B115200);
  s.baud_rate = 250000;
  EXPECT_FALSE(standard_speed(250000));
  const termios custom = build_termios(s, cooked());
  EXPECT_EQ(cfgetospeed(&custom), B9600);
  EXPECT_EQ(standard_speed(0), B0);
}

}  // namespace
}  // namespace tallowick::serial
