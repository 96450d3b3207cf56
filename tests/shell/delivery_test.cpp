#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/channel.h"
#include "shell/delivery_batches.h"
#include "shell/delivery_queue.h"
#include "shell/queue_event_sink.h"

namespace tallowick::shell {
namespace {

TEST(DeliveryQueue, WakesOnlyWhenWorkArrivesOrStaysBehind) {
  int wakes = 0;
  DeliveryQueue queue([&] { ++wakes; });
  queue.push(CallbackMessage{"main", 1, "1"});
  queue.push(CallbackMessage{"main", 1, "2"});
  queue.push(CallbackMessage{"main", 1, "3"});
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.drain(2).size(), 2u);
  EXPECT_EQ(wakes, 2);  // one left: drain again next turn
  EXPECT_EQ(queue.drain(2).size(), 1u);
  EXPECT_EQ(wakes, 2);
  queue.push(CallbackMessage{"main", 1, "4"});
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
          queue.push(CallbackMessage{"main", static_cast<std::uint64_t>(t), std::to_string(i)});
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

TEST(DeliveryBatches, FanOutEventsToListenersInPushOrder) {
  EventRegistry registry;
  const auto data = registry.listen("serial-data", "main", 10);
  registry.listen("serial-disconnect", "main", 11);
  const auto data2 = registry.listen("serial-data", "main", 12);
  // A label longer than any short-string buffer, so that a view of a copy
  // that has gone shows up under the address sanitizer.
  const std::string other = "a-second-web-view-with-a-long-label";
  registry.listen("serial-data", other, 13);

  std::vector<Delivery> deliveries{
      EventMessage{"serial-data", R"({"hex":"01"})", std::nullopt},
      CallbackMessage{"main", 99, R"({"event":"Progress"})"},
      EventMessage{"unheard", "null", std::nullopt},
      EventMessage{"serial-data", "2", other},
  };
  const auto batches = batches_for(deliveries, registry);
  ASSERT_EQ(batches.size(), 2u);
  const Batch expected_main{
      {10,
       R"({"event":"serial-data","id":)" + std::to_string(data) + R"(,"payload":{"hex":"01"}})"},
      {12,
       R"({"event":"serial-data","id":)" + std::to_string(data2) + R"(,"payload":{"hex":"01"}})"},
      {99, R"({"event":"Progress"})"},
  };
  EXPECT_EQ(batches.at("main"), expected_main);
  // The broadcast reaches the other web view too; the targeted event only it.
  ASSERT_EQ(batches.at(other).size(), 2u);
  EXPECT_EQ(batches.at(other)[1], (std::pair<std::uint64_t, std::string>{
                                      13, R"({"event":"serial-data","id":4,"payload":2})"}));
}

TEST(DeliveryBatches, OneScriptPerBatch) {
  const Batch batch{{3, R"({"a":1})"}, {4, "null"}};
  EXPECT_EQ(delivery_script(batch), R"(window.__TALLOWICK__.deliver([[3,{"a":1}],[4,null]]);)");
  EXPECT_EQ(delivery_script({}), "window.__TALLOWICK__.deliver([]);");
}

TEST(QueueEventSink, OnlyDataReachesThePage) {
  auto queue = std::make_shared<DeliveryQueue>(nullptr);
  QueueEventSink sink(queue);
  sink.emit("serial-data", R"({"hex":"0A"})");
  sink.emit("bad name", "1");                       // dropped
  sink.emit("serial-disconnect", "]);alert(1)//");  // not JSON: sent as a string
  const auto got = queue->drain(10);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<EventMessage>(got[0]).payload_json, R"({"hex":"0A"})");
  EXPECT_EQ(std::get<EventMessage>(got[1]).payload_json, R"("]);alert(1)//")");
}

TEST(Channel, ReferencesAndOrderedSends) {
  EXPECT_EQ(parse_channel_ref("__CHANNEL__:42"), 42u);
  for (const auto& bad :
       {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:4x"),
        nlohmann::json("__CHANNEL__:-1"), nlohmann::json("CHANNEL:1"), nlohmann::json(42)}) {
    EXPECT_FALSE(parse_channel_ref(bad)) << bad;
  }
  auto queue = std::make_shared<DeliveryQueue>(nullptr);
  const Channel channel(queue, "main", 42);
  channel.send({{"event", "Started"}});
  channel.send({{"event", "Finished"}});
  const auto got = queue->drain(10);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<CallbackMessage>(got[0]).value_json, R"({"event":"Started"})");
  EXPECT_EQ(std::get<CallbackMessage>(got[1]).value_json, R"({"event":"Finished"})");
  EXPECT_EQ(std::get<CallbackMessage>(got[1]).callback, 42u);
}

}  // namespace
}  // namespace tallowick::shell
