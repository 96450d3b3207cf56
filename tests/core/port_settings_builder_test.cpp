/*
 * Tests that build_port_settings turns a SerialConfig into serial settings or returns an error
 * message. The parameterised cases check the accepted ranges: 5 to 8 data bits and 1 or 2 stop
 * bits. They also show that stop bits are checked before data bits. The other tests check that
 * every field is carried over, that parity and flow control map to the serial enums of the same
 * name, and that the millisecond timeout becomes nanoseconds, saturating at nanoseconds::max when
 * it would overflow.
 */
#include "main/core/port_settings_builder.h"

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tallowick::core {
namespace {

using namespace std::chrono_literals;

// Fixes the port name so that only the two bit counts vary between cases; the narrowing to uint8_t
// keeps every listed value, since none exceeds 255.
SerialConfig with_bits(int data_bits, int stop_bits) {
  SerialConfig config;
  config.port_name = "/dev/ttyS0";
  config.data_bits = static_cast<std::uint8_t>(data_bits);
  config.stop_bits = static_cast<std::uint8_t>(stop_bits);
  return config;
}

// An empty failure means the case must build; otherwise the error text must equal it exactly.
struct BitsCase {
  int data_bits;
  int stop_bits;
  std::string failure;  // empty: accepted
};

// Gives gtest a readable label for each parameter instead of a raw byte dump of the struct.
void PrintTo(const BitsCase& c, std::ostream* os) {
  *os << "data " << c.data_bits << " stop " << c.stop_bits;
}

class ChecksBits : public testing::TestWithParam<BitsCase> {};

TEST_P(ChecksBits, StopBitsFirstThenDataBits) {
  const auto& c = GetParam();
  auto settings = build_port_settings(with_bits(c.data_bits, c.stop_bits));
  if (c.failure.empty()) {
    // The streamed error() is only evaluated when the expectation fails, that is, when there is an
    // error to read.
    EXPECT_TRUE(settings.has_value()) << settings.error();
  } else {
    // ASSERT stops the test here, so error() is never read from a result that holds settings.
    ASSERT_FALSE(settings.has_value());
    EXPECT_EQ(settings.error(), c.failure);
  }
}

// The last case has both counts out of range, yet the message names the stop bits, which pins down
// the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Bits, ChecksBits,
    testing::Values(BitsCase{8, 1, ""}, BitsCase{5, 2, ""}, BitsCase{6, 1, ""}, BitsCase{7, 2, ""},
                    BitsCase{8, 0, "Invalid stop bits: 0 (must be 1 or 2)"},
                    BitsCase{8, 3, "Invalid stop bits: 3 (must be 1 or 2)"},
                    BitsCase{8, 255, "Invalid stop bits: 255 (must be 1 or 2)"},
                    BitsCase{4, 1, "Invalid data bits: 4 (must be 5-8)"},
                    BitsCase{9, 2, "Invalid data bits: 9 (must be 5-8)"},
                    BitsCase{0, 1, "Invalid data bits: 0 (must be 5-8)"},
                    BitsCase{9, 3, "Invalid stop bits: 3 (must be 1 or 2)"}));

TEST(BuildPortSettings, FillsEverySetting) {
  // Fields in order: port name, baud, data bits, stop bits, parity, flow control, timeout in ms; a
  // baud of 0 passes through, so the builder does not range-check it.
  SerialConfig config{"COM7", 0, 5, 2, Parity::Odd, FlowControl::Hardware, 1500};
  auto settings = build_port_settings(config);
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ(settings->port_name, "COM7");
  EXPECT_EQ(settings->baud_rate, 0u);
  EXPECT_EQ(settings->data_bits, serial::DataBits::Five);
  EXPECT_EQ(settings->stop_bits, serial::StopBits::Two);
  EXPECT_EQ(settings->parity, serial::Parity::Odd);
  EXPECT_EQ(settings->flow_control, serial::FlowControl::Hardware);
  // 1500 ms must arrive as 1 s plus 500,000,000 ns.
  EXPECT_EQ(settings->timeout, 1s + 500'000'000ns);
}

TEST(BuildPortSettings, MapsEnumerationsByName) {
  SerialConfig config{"p", 9600, 8, 1, Parity::Even, FlowControl::Software, 1000};
  EXPECT_EQ(build_port_settings(config)->flow_control, serial::FlowControl::Software);
  EXPECT_EQ(build_port_settings(config)->parity, serial::Parity::Even);
  config.flow_control = FlowControl::None;
  config.parity = Parity::None;
  EXPECT_EQ(build_port_settings(config)->flow_control, serial::FlowControl::None);
  EXPECT_EQ(build_port_settings(config)->parity, serial::Parity::None);
}

TEST(BuildPortSettings, TimeoutInSecondsAndNanoseconds) {
  // 4294967295 ms is about 4.29e15 ns, far below the signed 64-bit nanosecond limit of about
  // 9.22e18, so it converts exactly.
  const std::pair<std::uint64_t, std::chrono::nanoseconds> cases[] = {
      {0, 0ns}, {999, 999ms}, {1000, 1s}, {4294967295u, 4294967295ms}};
  for (const auto& [ms, expected] : cases) {
    SerialConfig config{"p", 9600, 8, 1, Parity::None, FlowControl::None, ms};
    EXPECT_EQ(build_port_settings(config)->timeout, expected) << ms;
  }
}

TEST(BuildPortSettings, TimeoutsBeyondTheSettingsRangeSaturate) {
  // 10^13 ms is 10^19 ns, just over the nanoseconds limit, and the uint64 maximum is far over it;
  // both must clamp to max rather than wrap.
  for (const std::uint64_t ms : {std::uint64_t{10'000'000'000'000}, ~std::uint64_t{0}}) {
    SerialConfig config{"p", 9600, 8, 1, Parity::None, FlowControl::None, ms};
    EXPECT_EQ(build_port_settings(config)->timeout, std::chrono::nanoseconds::max()) << ms;
  }
}

}  // namespace
}  // namespace tallowick::core
