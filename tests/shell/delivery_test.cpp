#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "delivered_items.h"
#include "shell/events/channel.h"
#include "shell/events/delivery_batches.h"
#include "shell/events/delivery_pacing.h"
#include "shell/events/delivery_queue.h"
#include "shell/events/queue_event_sink.h"

namespace tallowick::shell {
namespace {

using json = nlohmann::json;
using testing::delivered;
using testing::delivered_texts;

const PageRef kMain{"main", 1};

TEST(DeliveryQueue, WakesOnlyWhenWorkArrivesOrStaysBehind) {
  int wakes = 0;
  DeliveryQueue queue([&] { ++wakes; });
  queue.push(CallbackMessage{kMain, 1, "1"});
  queue.push(CallbackMessage{kMain, 1, "2"});
  queue.push(CallbackMessage{kMain, 1, "3"});
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.drain(2).size(), 2u);
  EXPECT_EQ(wakes, 2);  // one left: drain again
  EXPECT_EQ(queue.drain(2).size(), 1u);
  EXPECT_EQ(wakes, 2);
  queue.push(CallbackMessage{kMain, 1, "4"});
  EXPECT_EQ(wakes, 3);
}

TEST(DeliveryQueue, KeepsEachSendersOrderAcrossThreads) {
  DeliveryQueue queue(nullptr);
  constexpr int kThreads = 4, kEach = 5000;
  {
    std::vector<std::jthread> senders;
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&queue, t] {
        for (int i = 0; i < kEach; ++i) {
          queue.push(CallbackMessage{kMain, static_cast<std::uint64_t>(t), std::to_string(i)});
        }
      });
    }
  }
  std::vector<int> next(kThreads, 0);
  for (const auto& d : queue.drain(kThreads * kEach)) {
    const auto& m = std::get<CallbackMessage>(d);
    ASSERT_EQ(m.value_json, std::to_string(next[m.callback]++));
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST(DeliveryScripts, OneScriptPerPageWithEveryItemInPushOrder) {
  EventRegistry registry;
  const auto data = registry.listen("serial-data", kMain, 10);
  registry.listen("serial-disconnect", kMain, 11);
  const auto data2 = registry.listen("serial-data", kMain, 12);
  // A label longer than any short-string buffer, so that a view of a copy
  // that has gone shows up under the address sanitizer.
  const PageRef other{"a-second-web-view-with-a-long-label", 1};
  const auto data3 = registry.listen("serial-data", other, 13);
  const PageRef before_reload{"main", 0};
  // A page of "main" other than kMain, with a listener that only the events
  // for every page of "main" reach.
  const PageRef sibling{"main", 2};
  const auto data4 = registry.listen("serial-data", sibling, 14);

  std::vector<Delivery> deliveries{
      EventMessage{"serial-data", R"({"hex":"01"})", {}},
      CallbackMessage{kMain, 99, R"({"event":"Progress"})"},
      EventMessage{"unheard", "null", {}},
      EventMessage{"serial-data", "2", {other.webview}},
      // For the page that "main" showed before its last load: a script of
      // its own, which the window drops.
      CallbackMessage{before_reload, 1, "3"},
      EventMessage{"serial-data", "4", Audience::page(kMain)},
  };
  const auto scripts = delivery_scripts(std::move(deliveries), registry);
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(delivered(scripts.at(kMain)), (json{
                                              {10, {{"hex", "01"}}, "serial-data", data},
                                              {12, {{"hex", "01"}}, "serial-data", data2},
                                              {99, {{"event", "Progress"}}},
                                              {10, 4, "serial-data", data},
                                              {12, 4, "serial-data", data2},
                                          }));
  // The broadcast reaches the other web view and page too; the event for a
  // web view only that one, and the event for a page only that page.
  EXPECT_EQ(delivered(scripts.at(other)),
            (json{{13, {{"hex", "01"}}, "serial-data", data3}, {13, 2, "serial-data", data3}}));
  EXPECT_EQ(delivered(scripts.at(sibling)), (json{{14, {{"hex", "01"}}, "serial-data", data4}}));
  EXPECT_EQ(delivered(scripts.at(before_reload)), (json{{1, 3}}));
  EXPECT_TRUE(delivery_scripts({}, registry).empty());
}

TEST(DeliveryScripts, EveryPayloadTravelsAsTextBesideTheOthers) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  struct Case {
    std::string payload;
    std::string arrives;  // the text the page parses
  };
  const Case cases[] = {
      {deep, deep},
      {R"({"__proto__":{"polluted":true}})", R"({"__proto__":{"polluted":true}})"},
      {"]);alert(1)//", "]);alert(1)//"},
      {R"("</script><!--\"\\")", R"("</script><!--\"\\")"},
      {"\"line\nbreak\ttab\x01\"", "\"line\nbreak\ttab\x01\""},
      {"\"\xE2\x80\xA8 and \xE2\x80\xA9\"", "\"\xE2\x80\xA8 and \xE2\x80\xA9\""},
      {"\"bad \xFF\xC3 UTF-8\"", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD UTF-8\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EventRegistry registry;
    registry.listen("x", kMain, 1);
    std::vector<Delivery> deliveries{EventMessage{"x", c.payload, {}},
                                     EventMessage{"x", R"({"n":2})", {}}};
    const auto scripts = delivery_scripts(std::move(deliveries), registry);
    const auto items = delivered_texts(scripts.at(kMain));
    ASSERT_EQ(items.size(), 2u) << c.payload.substr(0, 40);
    EXPECT_EQ(items[0][1], c.arrives) << c.payload.substr(0, 40);
    EXPECT_EQ(items[1], (json{1, R"({"n":2})", "x", 1}));
  }
}

TEST(QueueEventSink, QueuesPayloadsAsTheyAreAndDropsBadNames) {
  auto queue = std::make_shared<DeliveryQueue>(nullptr);
  QueueEventSink sink(queue);
  sink.emit("serial-data", R"({"hex":"0A"})", kMain);
  sink.emit("bad name", "1", std::nullopt);
  sink.emit("serial-disconnect", "]);alert(1)//",
            std::nullopt);  // not JSON: the page gets it as text
  const auto got = queue->drain(10);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<EventMessage>(got[0]).payload_json, R"({"hex":"0A"})");
  EXPECT_TRUE(std::get<EventMessage>(got[0]).to.includes(kMain));
  EXPECT_FALSE(std::get<EventMessage>(got[0]).to.includes({"main", 2}));
  EXPECT_TRUE(std::get<EventMessage>(got[1]).to.includes({"main", 2}));
  EXPECT_EQ(std::get<EventMessage>(got[1]).payload_json, "]);alert(1)//");
}

TEST(Channel, ReferencesAndOrderedSendsToItsPage) {
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:42"), 42u);
  for (const auto& bad :
       {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:4x"),
        nlohmann::json("__CHANNEL__:-1"), nlohmann::json("CHANNEL:1"), nlohmann::json(42)}) {
    EXPECT_FALSE(parse_channel_ref(bad)) << bad;
  }
  auto queue = std::make_shared<DeliveryQueue>(nullptr);
  const Channel channel(queue, {"main", 7}, 42);
  channel.send({{"event", "Started"}});
  channel.send({{"event", "Finished"}});
  const auto got = queue->drain(10);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<CallbackMessage>(got[0]).value_json, R"({"event":"Started"})");
  EXPECT_EQ(std::get<CallbackMessage>(got[1]).value_json, R"({"event":"Finished"})");
  EXPECT_EQ(std::get<CallbackMessage>(got[1]).callback, 42u);
  EXPECT_EQ(std::get<CallbackMessage>(got[1]).page, (PageRef{"main", 7}));
}

TEST(DeliveryPacing, AtMostOneDrainPerFrameAndNoneWhileAScriptRuns) {
  using std::chrono::milliseconds;
  using Delay = std::optional<DeliveryPacing::Clock::duration>;
  const DeliveryPacing::Clock::time_point t0{std::chrono::seconds(100)};
  const auto at = [&](int ms) { return t0 + milliseconds(ms); };
  const Delay none;
  DeliveryPacing pacing;

  EXPECT_EQ(pacing.waiting(at(0)), Delay(milliseconds(0)));  // the first: at once
  EXPECT_EQ(pacing.waiting(at(1)), none);                    // a timer is set already
  pacing.draining(at(2));
  pacing.sent();
  EXPECT_EQ(pacing.waiting(at(3)), none);                 // the page is busy with the script
  EXPECT_EQ(pacing.ran(at(6)), Delay(milliseconds(12)));  // a frame after the last drain
  pacing.draining(at(18));
  pacing.sent();
  pacing.sent();                                          // two pages
  EXPECT_EQ(pacing.ran(at(19)), none);                    // nothing waits, one still runs
  EXPECT_EQ(pacing.waiting(at(50)), none);                // the other page is slow
  EXPECT_EQ(pacing.ran(at(90)), Delay(milliseconds(0)));  // it gets everything at once
  pacing.draining(at(91));
  // Nothing ran in a page (nobody listened): the next drain a frame later.
  EXPECT_EQ(pacing.waiting(at(92)), Delay(milliseconds(15)));
  pacing.draining(at(107));
  EXPECT_EQ(pacing.ran(at(108)), none);  // a stray answer changes nothing
  // After a quiet spell, at once again.
  EXPECT_EQ(pacing.waiting(at(500)), Delay(milliseconds(0)));
}

}  // namespace
}  // namespace tallowick::shell
