// Sending: the bytes that reach the device, the failures that write nothing
// and the time limit.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;

// Each case pairs the text and format passed to send with the exact bytes the device must then
// read.
struct SendCase {
  const char* data;
  const char* format;
  std::string written;
};

TEST(Send, WritesTheBytesOfTheText) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  // The length 4 is given explicitly because the literal holds NUL bytes that would otherwise end
  // the string.
  const std::string request("\x01\x03\x00\x00", 4);
  // Hex mode skips any whitespace, including tabs, newlines, no-break and ideographic spaces.
  // Packed digits split into pairs, mixed-case digits are read, and "aB +7" yields 0xab then 0x07.
  // Any other format, "HEX" included, sends the UTF-8 bytes unchanged, so é becomes two bytes.
  const std::vector<SendCase> cases{
      {"01 03 00 00", "hex", request},
      {"01030000", "hex", request},
      {"0103 0000", "hex", request},
      {"01\t03\r\n00\n00", "hex", request},
      {"01\u00a003\u300000 00", "hex", request},
      {"aB +7", "hex", "\xab\x07"},
      {"01", "HEX", "01"},  // only "hex" itself reads hex
      {"01 0G", "ascii", "01 0G"},
      {"caf\u00e9", "ascii", "caf\xc3\xa9"},
      {" line ", "text", " line "},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(harness.send(c.data, c.format), null_answer());
    EXPECT_EQ(device.receive(c.written.size()), c.written);
  }
  // An empty ascii send succeeds and writes nothing, which the 100 ms receive confirms.
  EXPECT_EQ(harness.send("", "ascii"), null_answer());
  EXPECT_EQ(device.receive(1, std::chrono::milliseconds(100)), "");
}

// Empty or whitespace-only hex answers "No data to send". The position counts characters with
// whitespace removed, so the pair 0G in "01 0G" is at 2. A refused send writes not even its valid
// leading bytes, and the session stays open.
TEST(Send, RefusedTextWritesNothing) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  EXPECT_EQ(harness.send("", "hex"), failure("No data to send"));
  EXPECT_EQ(harness.send(" \t\n", "hex"), failure("No data to send"));
  EXPECT_EQ(harness.send("01 0G", "hex"),
            failure("Invalid hex at position 2: invalid digit found in string"));
  EXPECT_EQ(harness.send("0x01", "hex"),
            failure("Invalid hex at position 0: invalid digit found in string"));
  EXPECT_EQ(device.receive(1, std::chrono::milliseconds(100)), "");
  EXPECT_TRUE(harness.has_session());
}

// The 256 KB block is far more than the tty holds while the device never reads. The send gives up
// after its 5 s limit (the test allows up to 8), and the session is kept.
TEST(Send, GivesUpAfterFiveSecondsAndFreesThePort) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  // The device never reads: the tty fills long before this is written.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(harness.send(std::string(std::size_t{256} * 1024, 'x'), "ascii"),
            failure("Write timed out (port may be misconfigured)"));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_TRUE(harness.has_session());

  // The abandoned write let go of the port's lock: the next send gets it.
  auto pending = harness.start("send", nlohmann::json{{"data", "ok"}, {"format", "ascii"}});
  std::string drained;
  // Draining while the send waits lets the tty empty so the queued write can finish. Leftover
  // bytes of the abandoned block may arrive first, so only the tail is checked for "ok".
  while (pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    drained += device.drain();
  }
  EXPECT_EQ(pending.get(), null_answer());
  drained += device.receive(2, std::chrono::milliseconds(500));
  drained += device.drain();
  EXPECT_TRUE(drained.ends_with("ok")) << drained.size() << " bytes";
}

}  // namespace
}  // namespace tallowick::session::testing
