/*
 * Tests CallRouter, which sends each call either to the shell's own command handler or, for names
 * of the form "plugin:<name>|<command>", to the named plugin once the CommandAuthority has
 * accepted the caller's origin. The fixture builds routers over a FakeAuthority and a FakePlugin
 * named "fake". Both fakes record what reaches them, so the tests can show which path a call took.
 * Answers are gathered in a shared Answers, and the tests check that each call gets one answer:
 * the result, "not found", an ACL refusal or a failure text.
 */
#include "shell/ipc/call_router.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "test_reply.h"

namespace tallowick::shell {
namespace {

using testing::Answers;
using testing::call;

// Refuses the keys it is told to, records what it was asked.
class FakeAuthority final : public CommandAuthority {
 public:
  // Returning a message refuses the command, and that text becomes the answer; nullopt lets it
  // run.
  std::optional<std::string> check(std::string_view command,
                                   const CallOrigin& origin) const override {
    // Records every question before deciding, so refused calls show up in `asked` too.
    asked.emplace_back(std::string(command), std::string(origin.window_label), origin.local_page);
    if (!origin.local_page || command.find("forbidden") != std::string_view::npos) {
      return "Command " + std::string(command) + " not allowed by ACL";
    }
    return std::nullopt;
  }
  // Mutable because check is const; it holds (command, window label, local_page) per question.
  mutable std::vector<std::tuple<std::string, std::string, bool>> asked;
};

class FakePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "fake"; }
  // Gets only the part after "|". Returning false means "not mine", which the router answers as
  // "Command <full name> not found".
  bool handle(std::string_view command, Invocation& c) override {
    seen.emplace_back(command);
    if (command == "now") {
      c.reply.resolve("1");
    } else if (command == "later") {
      // Answers from another thread after the call left the router.
      std::thread([r = std::move(c.reply)]() mutable { r.resolve("2"); }).join();
    } else if (command == "throws") {
      // Lets the router's exception handling be tested on the plugin path.
      throw std::runtime_error("boom");
    } else {
      return false;
    }
    return true;
  }
  std::vector<std::string> seen;
};

// `plugin` is a raw pointer into the object owned by `plugins`; moving the unique_ptr leaves the
// object's address unchanged.
struct Router : ::testing::Test {
  Router() {
    auto p = std::make_unique<FakePlugin>();
    plugin = p.get();
    plugins.push_back(std::move(p));
  }
  // Tests may build several routers, each with its own handler, over the same fake authority and
  // plugin list.
  CallRouter make(CommandHandler handler) {
    return CallRouter(authority, plugins, std::move(handler));
  }

  FakeAuthority authority;
  std::vector<std::unique_ptr<Plugin>> plugins;
  FakePlugin* plugin = nullptr;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
  // Window "main" on a local page, which FakeAuthority accepts for any command without
  // "forbidden".
  const CallOrigin local{"main", true};
};

TEST_F(Router, OwnCommandsGoToTheHandlerWithoutACheck) {
  std::vector<std::string> handled;
  auto router = make([&](Invocation& c) {
    handled.push_back(c.command);
    c.reply.resolve("null");
    return true;
  });
  // This origin would be refused by FakeAuthority, so a successful answer with an empty `asked`
  // shows that own commands skip the check.
  router.route(call("list_available_ports", nlohmann::json::object(), answers), {"other", false});
  EXPECT_EQ(handled, std::vector<std::string>{"list_available_ports"});
  EXPECT_TRUE(authority.asked.empty());
  EXPECT_TRUE(answers->only().ok);
}

TEST_F(Router, UnhandledNamesAreNotFound) {
  for (const char* name :
       {"Connect", "plugin:fake|unknown", "plugin:nobody|x", "plugin:fake", "plugin:|x"}) {
    auto router = make([](Invocation&) { return false; });
    answers->all.clear();
    router.route(call(name, nlohmann::json::object(), answers), local);
    ASSERT_EQ(answers->all.size(), 1u) << name;
    EXPECT_FALSE(answers->only().ok);
    EXPECT_EQ(answers->only().body, "Command " + std::string(name) + " not found");
  }
  // No handler at all behaves the same.
  answers->all.clear();
  // A null handler must also answer unmatched names instead of failing.
  make(nullptr).route(call("connect", nlohmann::json::object(), answers), local);
  EXPECT_EQ(answers->only().body, "Command connect not found");
}

TEST_F(Router, PluginCommandsAreCheckedWithTheCallersOrigin) {
  auto router = make(nullptr);
  router.route(call("plugin:fake|now", nlohmann::json::object(), answers), local);
  ASSERT_EQ(authority.asked.size(), 1u);
  EXPECT_EQ(authority.asked[0],
            std::make_tuple(std::string("plugin:fake|now"), std::string("main"), true));
  EXPECT_EQ(plugin->seen, std::vector<std::string>{"now"});
  EXPECT_EQ(answers->only().body, "1");
}

TEST_F(Router, RefusedPluginCommandsNeverRun) {
  auto router = make(nullptr);
  router.route(call("plugin:fake|forbidden", nlohmann::json::object(), answers), local);
  // A non-local page is refused even for "now", which would otherwise answer "1".
  router.route(call("plugin:fake|now", nlohmann::json::object(), answers), {"main", false});
  EXPECT_TRUE(plugin->seen.empty());
  ASSERT_EQ(answers->all.size(), 2u);
  EXPECT_EQ(answers->all[0].body, "Command plugin:fake|forbidden not allowed by ACL");
  EXPECT_EQ(answers->all[1].body, "Command plugin:fake|now not allowed by ACL");
}

TEST_F(Router, EveryCallIsAnsweredExactlyOnce) {
  auto router = make([](Invocation& c) -> bool {
    if (c.command == "throws") throw std::runtime_error("bad state");
    if (c.command == "dropped") {
      Reply gone = std::move(c.reply);  // a task that ends without answering
      return true;
    }
    return false;
  });
  // Covers an answer from another thread, a throw inside a plugin, a throw inside the handler, and
  // a Reply dropped unanswered, which must still produce one answer.
  for (const char* name : {"plugin:fake|later", "plugin:fake|throws", "throws", "dropped"}) {
    answers->all.clear();
    router.route(call(name, nlohmann::json::object(), answers), local);
    EXPECT_EQ(answers->all.size(), 1u) << name;
  }
  router.route(call("throws", nlohmann::json::object(), answers), local);
  // A handler's exception text is passed on after "the command failed: ".
  EXPECT_EQ(answers->all.back().body, "the command failed: bad state");
}

TEST(PluginCommandNames, SplitIntoPluginAndCommand) {
  auto parts = split_plugin_command("plugin:updater|download_and_install");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->plugin, "updater");
  EXPECT_EQ(parts->command, "download_and_install");
  for (const char* bad :
       {"updater|check", "plugin:updater", "plugin:|check", "plugin:updater|", "Plugin:a|b"}) {
    EXPECT_FALSE(split_plugin_command(bad)) << bad;
  }
}

}  // namespace
}  // namespace tallowick::shell
