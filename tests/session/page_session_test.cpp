// A session lives as long as the page that opened it: once the web view shows
// another page (a reload, say), the session ends as a disconnect ends it.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pseudo_terminal.h"
#include "session_harness.h"
#include "shell/events/delivery_batches.h"
#include "shell/events/delivery_queue.h"
#include "shell/events/event_registry.h"
#include "shell/events/queue_event_sink.h"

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

// A harness whose ports close only once the test lets them.
struct ClosesHeldUp {
  // Page 1 connects to `path` and disconnects, so the port is closing; then
  // it connects again, and that open waits for the close (up to 500 ms).
  std::future<shell::Answer> late_connect(const std::string& path) {
    EXPECT_EQ(harness.connect(path), null_answer());
    EXPECT_EQ(harness.call("disconnect"), null_answer());
    auto late = harness.start("connect", nlohmann::json{{"config", {{"port_name", path}}}});
    std::this_thread::sleep_for(50ms);
    return late;
  }

  std::promise<void> released;
  Harness harness{{}, serial::HeldPorts([until = released.get_future().share()](int fd) {
                    until.wait();
                    ::close(fd);
                  })};
};

// The page goes while its connect waits for the port: the port opens after
// the page has gone, and that connect lets it go instead of leaving a session
// open with no page to close it.
TEST(PageSession, AConnectWhosePageWentWhileThePortOpenedKeepsNoSession) {
  PseudoTerminal device;
  ClosesHeldUp held;
  Harness& harness = held.harness;
  auto connected = held.late_connect(device.path());
  harness.show_page({"main", 2});
  held.released.set_value();
  EXPECT_EQ(await_answer(connected), null_answer());
  EXPECT_FALSE(harness.has_session());

  harness.page = 2;
  ASSERT_TRUE(eventually([&] { return harness.connect(device.path()).ok; }, 2s));
  device.send("new page");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "new page"; }));
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
}

// Page 1's connect waits for its port while the web view moves on to page 2,
// which opens a session of its own. When page 1's port opens at last, that
// connect lets it go, reads nothing from it and leaves page 2's session as it
// is.
TEST(PageSession, AGonePagesLateConnectLeavesTheNewPagesSessionAlone) {
  PseudoTerminal earlier;
  PseudoTerminal later;
  ClosesHeldUp held;
  Harness& harness = held.harness;
  auto late = held.late_connect(earlier.path());
  harness.show_page({"main", 2});
  harness.page = 2;
  ASSERT_EQ(harness.connect(later.path()), null_answer());
  earlier.send("old");  // for a reader that the late connect must not start
  held.released.set_value();
  EXPECT_EQ(await_answer(late), null_answer());

  later.send("still");
  ASSERT_TRUE(eventually([&] { return harness.sink->received_bytes() == "still"; }));
  EXPECT_EQ(harness.send("to later", "ascii"), null_answer());
  EXPECT_EQ(later.receive(8), "to later");
  EXPECT_TRUE(harness.sink->events_named("serial-disconnect").empty());
  // The late connect's port was let go: it opens again.
  ASSERT_TRUE(eventually([&] { return harness.connect(earlier.path()).ok; }, 2s));
}

// A send or disconnect of page 1 that gets the slot only after page 2 stored
// its session answers as if there were none, and leaves it alone.
TEST(PageSession, AGonePagesLateSendOrDisconnectLeavesTheNewPagesSessionAlone) {
  PseudoTerminal device;
  Harness harness;
  harness.show_page({"main", 2});
  harness.page = 2;
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  harness.page = 1;
  EXPECT_EQ(harness.send("late", "ascii"), failure("Not connected"));
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  EXPECT_TRUE(harness.has_session());
  harness.page = 2;
  ASSERT_EQ(harness.send("mine", "ascii"), null_answer());
  EXPECT_EQ(device.receive(4), "mine");
}

// An event is matched to its listeners only when the shell drains its queue.
// What the session of page 1 sent before the reload still reaches only page
// 1, even when page 2 has subscribed by then.
TEST(PageSession, ASessionsEventsReachOnlyThePageThatOpenedIt) {
  PseudoTerminal device;
  std::atomic<int> wakes = 0;
  auto queue = std::make_shared<shell::DeliveryQueue>([&] { ++wakes; });
  Harness harness({}, {}, std::make_shared<shell::QueueEventSink>(queue));
  shell::EventRegistry listeners;
  listeners.listen("serial-data", {"main", 1}, 7);
  ASSERT_EQ(harness.connect(device.path()), null_answer());

  device.send("first");
  ASSERT_TRUE(eventually([&] { return wakes > 0; }));
  const auto before = shell::delivery_scripts(queue->drain(100), listeners);
  EXPECT_EQ(before.size(), 1u);
  EXPECT_TRUE(before.contains({"main", 1}));

  const int drained = wakes;
  device.send("last");
  ASSERT_TRUE(eventually([&] { return wakes > drained; }));
  // The reload, as the shell sees it, and the new page's subscription.
  listeners.forget_webview("main");
  harness.show_page({"main", 2});
  listeners.listen("serial-data", {"main", 2}, 7);
  EXPECT_TRUE(shell::delivery_scripts(queue->drain(100), listeners).empty());
}

}  // namespace
}  // namespace tallowick::session::testing
