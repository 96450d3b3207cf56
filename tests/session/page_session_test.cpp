// A session lives as long as the page that opened it: once the web view shows
// another page (a reload, say), the session ends as a disconnect ends it.

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using test_support::PseudoTerminal;
using Clock = std::chrono::steady_clock;

TEST(PageSession, EndsOnlyWhenItsPageIsReplaced) {
  const struct {
    const char* name;
    shell::PageRef shown;
    bool ends;
  } cases[] = {
      {"the page that opened it, committed (its first load)", {"main", 1}, false},
      {"another web view's page", {"other", 7}, false},
      {"a later page of the same web view", {"main", 2}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal device;
    Harness harness;
    ASSERT_EQ(harness.connect(device.path()), null_answer());

    const auto shown = Clock::now();
    harness.show_page(c.shown);
    if (!c.ends) {
      device.send("still");
      ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "still"; }));
      EXPECT_TRUE(harness.has_session());
      continue;
    }
    // As a disconnect: the reader ends at its next check, no event is sent,
    // and the port opens again for the page shown now.
    ASSERT_TRUE(eventually([&] { return !harness.has_session(); }));
    EXPECT_LT(Clock::now() - shown, 1000ms);
    harness.page = c.shown.generation;
    ASSERT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }, 2s));
    device.send("again");
    ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "again"; }));
    EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
  }
}

// The page goes while its connect waits for the port: the port opens after
// the page has gone, and that session ends at once instead of staying open
// with no page to close it. The open is held up by a close of the same port
// that waits for the test.
TEST(PageSession, AConnectWhosePageWentWhileThePortOpenedKeepsNoSession) {
  PseudoTerminal device;
  std::promise<void> drained;
  Harness harness({}, serial::HeldPorts([until = drained.get_future().share()](int fd) {
                    until.wait();
                    ::close(fd);
                  }));
  ASSERT_EQ(harness.connect(device.path()), null_answer());
  ASSERT_EQ(harness.call("disconnect"), null_answer());

  auto connected =
      harness.start("connect", nlohmann::json{{"config", {{"port_name", device.path()}}}});
  std::this_thread::sleep_for(50ms);  // the open waits for the close (up to 500 ms)
  harness.show_page({"main", 2});
  drained.set_value();
  EXPECT_EQ(await_answer(connected), null_answer());
  EXPECT_FALSE(harness.has_session());

  harness.page = 2;
  ASSERT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }, 2s));
  device.send("new page");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "new page"; }));
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

}  // namespace
}  // namespace tallowick::session::testing
