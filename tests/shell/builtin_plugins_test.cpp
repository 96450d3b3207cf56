/*
 * Checks the shell's built-in plugins with stubbed calls whose single answer is collected. The
 * event plugin records listeners in an EventRegistry and puts emits on a DeliveryQueue. Draining
 * the queue into delivery_scripts groups what each web view page receives, keyed by label and page
 * number. The app plugin answers from an AppContext. The resources plugin closes entries in a
 * ResourceTable, and that table drops a page's entries once its web view reports a newer page.
 */
#include <gtest/gtest.h>

#include "delivered_items.h"
#include "shell/core/call_args.h"
#include "shell/events/delivery_batches.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/resources_plugin.h"
#include "test_reply.h"

namespace tallowick::shell {
namespace {

using testing::Answers;
using testing::call;
using testing::delivered;
using json = nlohmann::json;

// run prefixes the command with "plugin:event|" for the call's name but hands the plugin the bare
// command, expects it to be handled, and returns its one answer.
struct EventPluginTest : ::testing::Test {
  Answer run(const std::string& command, Payload args) {
    auto answers = std::make_shared<Answers>();
    auto c = call("plugin:event|" + command, std::move(args), answers);
    EXPECT_TRUE(plugin.handle(command, c));
    return answers->only();
  }
  EventRegistry registry;
  std::shared_ptr<DeliveryQueue> queue = std::make_shared<DeliveryQueue>(nullptr);
  // Declared after registry and queue, so both exist when the plugin is built with them.
  EventPlugin plugin{registry, queue};
};

TEST_F(EventPluginTest, ListenEmitUnlisten) {
  // listen answers the new event id as the body, a bare number read with stoull.
  const auto listened =
      run("listen", json{{"event", "serial-data"}, {"target", {{"kind", "Any"}}}, {"handler", 5}});
  ASSERT_TRUE(listened.ok) << listened.body;
  const auto id = std::stoull(listened.body);

  EXPECT_TRUE(run("emit", json{{"event", "serial-data"}, {"payload", {{"hex", "FF"}}}}).ok);
  // drain(10) takes what emit queued. delivery_scripts turns it into one script per listening
  // page, here only page 1 of "main".
  auto scripts = delivery_scripts(queue->drain(10), registry);
  ASSERT_EQ(scripts.size(), 1u);
  // Each delivered item lists the handler, the payload, the event name and the listen id, in that
  // order.
  EXPECT_EQ(delivered(scripts.at({"main", 1})), (json{{5, {{"hex", "FF"}}, "serial-data", id}}));

  EXPECT_TRUE(run("unlisten", json{{"event", "serial-data"}, {"eventId", id}}).ok);
  // The listener is gone, so this emit yields no script.
  EXPECT_TRUE(run("emit", json{{"event", "serial-data"}}).ok);
  EXPECT_TRUE(delivery_scripts(queue->drain(10), registry).empty());
  // Ending it twice is fine.
  EXPECT_TRUE(run("unlisten", json{{"event", "serial-data"}, {"eventId", id}}).ok);
}

// The WebviewWindow target labelled "other" reaches only "other", while Any reaches both, so
// "main" gets 1 item and "other" gets 2.
TEST_F(EventPluginTest, EmitToReachesOnlyTheTarget) {
  registry.listen("x", {"main", 1}, 1);
  registry.listen("x", {"other", 1}, 2);
  EXPECT_TRUE(run("emit_to",
                  json{{"event", "x"}, {"target", {{"kind", "WebviewWindow"}, {"label", "other"}}}})
                  .ok);
  EXPECT_TRUE(run("emit_to", json{{"event", "x"}, {"target", {{"kind", "Any"}}}}).ok);
  auto scripts = delivery_scripts(queue->drain(10), registry);
  EXPECT_EQ(delivered(scripts.at({"main", 1})).size(), 1u);
  EXPECT_EQ(delivered(scripts.at({"other", 1})).size(), 2u);
}

TEST_F(EventPluginTest, RefusesBadArguments) {
  const std::string bad_name =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Case {
    const char* command;
    Payload args;
    std::string error;
  };
  // Names with a space or empty names break the event-name rule. A missing key, a string handler
  // and a negative handler each fail on their argument. A bytes payload has no keys to read, and a
  // Window target needs a string label.
  const Case cases[] = {
      {"listen", json{{"event", "serial data"}, {"handler", 1}}, bad_name},
      {"listen", json{{"event", ""}, {"handler", 1}}, bad_name},
      {"listen", json{{"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen", json{{"event", "a"}, {"handler", "1"}},
       "invalid args `handler` for command `listen`: invalid type: string, expected an unsigned "
       "integer"},
      {"listen", json{{"event", "a"}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid type: integer, expected an unsigned "
       "integer"},
      {"emit", std::vector<std::uint8_t>{1},
       "invalid args `event` for command `emit`: command emit expected a value for key event but "
       "the IPC call used a bytes payload"},
      {"emit_to", json{{"event", "a"}, {"target", {{"kind", "Window"}}}},
       "invalid args `target` for command `emit_to`: the target's label must be a string"},
  };
  for (const auto& c : cases) {
    const auto answer = run(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.error;
    EXPECT_EQ(answer.body, c.error);
  }
  // None of the refused calls queued an event.
  EXPECT_TRUE(queue->drain(10).empty());
}

TEST_F(EventPluginTest, PageGoneEndsItsSubscriptions) {
  registry.listen("x", {"main", 1}, 1);
  registry.listen("x", {"other", 1}, 2);
  // Dropping "main" removes its subscriptions, so the emit reaches only "other".
  registry.forget_webview("main");
  EXPECT_TRUE(run("emit", json{{"event", "x"}}).ok);
  auto scripts = delivery_scripts(queue->drain(10), registry);
  EXPECT_EQ(scripts.count({"main", 1}), 0u);
  EXPECT_EQ(delivered(scripts.at({"other", 1})).size(), 1u);
}

TEST(EventNames, AllowedCharacters) {
  // Letters, digits, "-", "/", ":" and "_" pass. Empty names, spaces, dots, quotes and non-ASCII
  // letters such as "ä" fail.
  for (const char* ok : {"serial-data", "a/b:c_d", "X9"}) EXPECT_TRUE(valid_event_name(ok)) << ok;
  for (const char* bad : {"", "a b", "a.b", "ä", "a\"b"})
    EXPECT_FALSE(valid_event_name(bad)) << bad;
}

// Each answer body is a JSON-encoded string. A command the plugin does not know, here bundle_type,
// makes handle return false.
TEST(AppPlugin, AnswersFromTheContext) {
  AppContext context;
  context.package_info.name = "Tallowick";
  context.package_info.version = *SemVer::parse("1.1.1");
  context.config.identifier = "com.quorvane.tallowick";
  AppPlugin plugin(context);
  const std::pair<const char*, std::string> cases[] = {
      {"version", R"("1.1.1")"},
      {"name", R"("Tallowick")"},
      {"identifier", R"("com.quorvane.tallowick")"},
      {"shell_version", json(std::string(shell_version())).dump()},
  };
  for (const auto& [command, expected] : cases) {
    auto answers = std::make_shared<Answers>();
    auto c = call(command, json::object(), answers);
    ASSERT_TRUE(plugin.handle(command, c));
    EXPECT_EQ(answers->only().body, expected);
  }
  auto answers = std::make_shared<Answers>();
  auto c = call("bundle_type", json::object(), answers);
  EXPECT_FALSE(plugin.handle("bundle_type", c));
}

// get returns null when asked for the wrong type. Closing the same id twice answers null and then
// an error naming id 1.
TEST(ResourcesPlugin, CloseDropsTheResourceOnce) {
  ResourceTable table;
  auto update = std::make_shared<int>(7);
  const auto rid = *table.add({"main", 1}, update);
  EXPECT_EQ(table.get<int>(rid), update);
  EXPECT_EQ(table.get<double>(rid), nullptr);
  ResourcesPlugin plugin(table);
  for (const char* expected : {"null", "resource id 1 is invalid"}) {
    auto answers = std::make_shared<Answers>();
    auto c = call("close", json{{"rid", rid}}, answers);
    ASSERT_TRUE(plugin.handle("close", c));
    EXPECT_EQ(answers->only().body, expected);
  }
  // Only the test's own share is left, so closing released the table's share.
  EXPECT_EQ(update.use_count(), 1);
}

// A web view that shows a new page closes what its earlier pages held, and
// takes nothing more for them; its new page, and other web views, keep theirs.
TEST(ResourceTable, ResourcesGoWithTheirPage) {
  ResourceTable table;
  auto first = std::make_shared<int>(1);
  const auto kept_elsewhere = *table.add({"other", 1}, std::make_shared<int>(3));
  const auto of_first = *table.add({"main", 1}, first);
  table.page_shown({"main", 1});  // the first load ends nothing
  EXPECT_EQ(table.get<int>(of_first), first);

  // A newer page of "main" drops what page 1 held and releases its share.
  table.page_shown({"main", 2});
  EXPECT_EQ(table.get<int>(of_first), nullptr);
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_FALSE(table.close(of_first));
  // Entries are no longer accepted for the replaced page, which add signals with nullopt.
  EXPECT_EQ(table.add({"main", 1}, std::make_shared<int>(4)), std::nullopt);
  const auto of_second = table.add({"main", 2}, std::make_shared<int>(5));
  ASSERT_TRUE(of_second);
  EXPECT_EQ(*table.get<int>(*of_second), 5);
  // Another web view's entry is untouched.
  EXPECT_EQ(*table.get<int>(kept_elsewhere), 3);

  table.page_shown({"main", 1});  // a late report of an older page changes nothing
  EXPECT_EQ(*table.get<int>(*of_second), 5);
}

}  // namespace
}  // namespace tallowick::shell
