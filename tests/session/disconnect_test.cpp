// Closing a session at the user's request, and the time limits of the close.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;
using Clock = std::chrono::steady_clock;

TEST(Disconnect, ClosesAnIdleSessionQuicklyAndFreesThePort) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  const auto started = Clock::now();
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  // The reader ends at its next check, well within the 500 ms it is given.
  EXPECT_LT(Clock::now() - started, 1000ms);

  EXPECT_FALSE(harness.has_session());
  EXPECT_EQ(harness.send("01", "hex"), failure("Not connected"));
  // The reader has ended and closed the port: it opens again at once.
  EXPECT_EQ(harness.connect(device.path()), null_answer());
  device.send("again");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes().size() >= 5; }));
  EXPECT_EQ(harness.sink->received_bytes(), "again");
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

// The close flushes nothing: what a send reported as written reaches the
// device, even when the session ends right after it. The block is larger
// than the device's side of the pseudo-terminal takes in (4 KB), so that the
// rest still waits in the tty while the port closes.
TEST(Disconnect, DiscardsNoByteThatASendWrote) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());
  std::string block(std::size_t{10} * 1024, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<char>('a' + i % 26);
  }
  ASSERT_EQ(harness.send(block, "ascii"), null_answer());
  ASSERT_EQ(harness.call("disconnect"), null_answer());
  ASSERT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }));
  EXPECT_EQ(device.receive(block.size(), 5s), block);
}

// The far end goes away just as the user disconnects: the reader's end of
// session waits behind the disconnect, which waits its full 500 ms for the
// reader, and a send behind both finds no session.
TEST(Disconnect, HoldsTheSlotWhileTheReaderEndsAndSendsFindNoSession) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  std::future<shell::Answer> disconnected;
  std::future<shell::Answer> sent;
  Clock::time_point released;
  {
    auto held = harness.state.connection->try_lock();
    ASSERT_TRUE(held.has_value());
    disconnected = harness.start("disconnect");
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 1; }));
    device.unplug();
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 2; }));
    sent = harness.start("send", nlohmann::json{{"data", "01"}, {"format", "hex"}});
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 3; }));
    released = Clock::now();
  }
  EXPECT_EQ(await_answer(disconnected), null_answer());
  const auto waited = Clock::now() - released;
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 1000ms);
  EXPECT_EQ(await_answer(sent), failure("Not connected"));
  EXPECT_FALSE(harness.has_session());

  const auto events = harness.sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "serial-disconnect");
  EXPECT_EQ(events[0].payload.at("reason"), "Port closed (EOF)");
}

// Someone else holds the slot. Within its 2 s the close still waits first
// in line, so a send queued behind it finds no session; once the 2 s have
// run out the close has given up its place, the send comes first and writes,
// and the fallback then takes and aborts whatever session it finds.
TEST(Disconnect, GivesUpTheCloseAfterTwoSecondsAndAbortsWhateverSessionItFinds) {
  struct Case {
    std::chrono::milliseconds held_for;
    shell::Answer sent;
  };
  for (const Case& c : {Case{1700ms, failure("Not connected")}, Case{3000ms, null_answer()}}) {
    SCOPED_TRACE(c.held_for.count());
    PseudoTerminal device;
    Harness harness;
    ASSERT_EQ(harness.connect(device.path()), null_answer());

    std::future<shell::Answer> disconnected;
    std::future<shell::Answer> sent;
    const auto started = Clock::now();
    {
      auto held = harness.state.connection->try_lock();
      ASSERT_TRUE(held.has_value());
      disconnected = harness.start("disconnect");
      ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 1; }));
      sent = harness.start("send", nlohmann::json{{"data", "ok"}, {"format", "ascii"}});
      ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 2; }));
      std::this_thread::sleep_until(started + c.held_for);
    }
    EXPECT_EQ(await_answer(disconnected), null_answer());
    EXPECT_GE(Clock::now() - started, c.held_for);
    EXPECT_EQ(await_answer(sent), c.sent);
    EXPECT_FALSE(harness.has_session());
    // The stopped reader let go of the port.
    EXPECT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }));
    EXPECT_TRUE(harness.sink->events().empty());
  }
}

// A driver whose last close blocks for 3 s (output that cannot drain),
// played by a stand-in for the close. The close runs beside the runtime:
// disconnect keeps its 2 s, another session goes on sending and receiving,
// the ports are listed, and the port stays held until its close has ended.
TEST(Disconnect, KeepsItsLimitWhileThePortsCloseBlocks) {
  PseudoTerminal device;
  PseudoTerminal other_device;
  auto closes = std::make_shared<std::atomic<int>>(0);
  auto closed = std::make_shared<std::atomic<bool>>(false);
  Harness harness({}, serial::HeldPorts([closes, closed](int fd) {
                    if (++*closes == 1) {
                      std::this_thread::sleep_for(3s);
                      ::close(fd);
                      *closed = true;
                    } else {
                      ::close(fd);
                    }
                  }));
  Harness other(harness);
  ASSERT_EQ(harness.connect(device.path()), null_answer());
  ASSERT_EQ(other.connect(other_device.path()), null_answer());

  const auto started = Clock::now();
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  EXPECT_LT(Clock::now() - started, 2s);
  ASSERT_TRUE(eventually([&] { return *closes == 1; }));

  EXPECT_EQ(other.send("ping", "ascii"), null_answer());
  EXPECT_EQ(other_device.receive(4), "ping");
  other_device.send("pong");
  ASSERT_TRUE(eventually([&] { return other.sink->received_bytes() == "pong"; }));
  EXPECT_TRUE(other.call("list_available_ports").ok);
  EXPECT_EQ(harness.connect(device.path()),
            failure("Failed to open " + device.path() + ": Device or resource busy"));
  EXPECT_FALSE(*closed) << "all of this came while the close blocked";

  ASSERT_TRUE(eventually([&] { return closed->load(); }));
  EXPECT_EQ(harness.connect(device.path()), null_answer());
  device.send("back");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "back"; }));
}

}  // namespace
}  // namespace tallowick::session::testing
