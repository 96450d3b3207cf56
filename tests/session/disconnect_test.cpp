// Closing a session at the user's request.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;

TEST(Disconnect, ClosesAnIdleSessionQuicklyAndFreesThePort) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  const auto took = std::chrono::steady_clock::now() - started;
  // About 300 ms at most; the bound only guards against a hang.
  EXPECT_LT(took, std::chrono::milliseconds(1500));

  EXPECT_FALSE(harness.has_session());
  EXPECT_EQ(harness.send("01", "hex"), failure("Not connected"));
  // The reader has ended and closed the port: it opens again at once.
  EXPECT_EQ(harness.connect(device.path()), null_answer());
  device.send("again");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes().size() >= 5; }));
  EXPECT_EQ(harness.sink->received_bytes(), "again");
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

// The far end goes away just as the user disconnects: the reader's end of
// session waits behind the disconnect, and a send behind both finds no
// session.
TEST(Disconnect, HoldsTheSlotWhileTheReaderEndsAndSendsFindNoSession) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  std::future<shell::Answer> disconnected;
  std::future<shell::Answer> sent;
  {
    auto held = harness.state.connection->try_lock();
    ASSERT_TRUE(held.has_value());
    disconnected = harness.start("disconnect");
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 1; }));
    device.unplug();
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 2; }));
    sent = harness.start("send", nlohmann::json{{"data", "01"}, {"format", "hex"}});
    ASSERT_TRUE(eventually([&] { return harness.slot_waiters() == 3; }));
  }
  EXPECT_EQ(await_answer(disconnected), null_answer());
  EXPECT_EQ(await_answer(sent), failure("Not connected"));
  EXPECT_FALSE(harness.has_session());

  const auto events = harness.sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "serial-disconnect");
  EXPECT_EQ(events[0].payload.at("reason"), "Port closed (EOF)");
}

TEST(Disconnect, AbortsWhateverSessionItFindsAfterTwoSeconds) {
  PseudoTerminal device;
  Harness harness;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  std::future<shell::Answer> disconnected;
  {
    auto held = harness.state.connection->try_lock();
    ASSERT_TRUE(held.has_value());
    disconnected = harness.start("disconnect");
    // Past the 2 s limit: the close gave up and the fallback waits instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_EQ(harness.slot_waiters(), 1u);
  }
  EXPECT_EQ(await_answer(disconnected), null_answer());
  EXPECT_FALSE(harness.has_session());
  // The aborted reader let go of the port.
  EXPECT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }));
  EXPECT_TRUE(harness.sink->events().empty());
}

}  // namespace
}  // namespace tallowick::session::testing
