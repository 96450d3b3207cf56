/*
 * Tests ProcessPlugin's "exit" and "restart" commands through PluginHarness, which records exit
 * statuses and restart requests instead of acting on them. The run helper builds a call named
 * "plugin:process|<command>", hands the plugin only the short command, and returns the single
 * answer it collected. The tests check valid and invalid exit codes and show that commands the
 * plugin does not know are left to the caller.
 */
#include <gtest/gtest.h>

#include "plugin_harness.h"
#include "shell/plugins/process_plugin.h"
#include "test_reply.h"

namespace tallowick::shell {
namespace {

using json = nlohmann::json;
using testing::Answers;

struct ProcessPluginTest : ::testing::Test {
  // setup must succeed with the harness context before any handle call; ASSERT here stops the
  // test.
  void SetUp() override { ASSERT_TRUE(plugin.setup(harness.context)); }
  Answer run(const std::string& command, Payload args) {
    auto answers = std::make_shared<Answers>();
    auto c = testing::call("plugin:process|" + command, std::move(args), answers);
    EXPECT_TRUE(plugin.handle(command, c));
    return answers->only();
  }
  testing::PluginHarness harness;
  ProcessPlugin plugin;
};

TEST_F(ProcessPluginTest, ExitEndsWithTheGivenCode) {
  const struct {
    Payload args;
    int status;
  } cases[] = {
      {json::object(), 0},    {json(nullptr), 0},       {json{{"code", nullptr}}, 0},
      {json{{"code", 3}}, 3}, {json{{"code", -1}}, -1}, {json{{"code", 2147483647}}, 2147483647},
  };
  for (const auto& c : cases) {
    harness.exits.clear();
    const auto answer = run("exit", c.args);
    EXPECT_TRUE(answer.ok) << answer.body;
    EXPECT_EQ(harness.exits, std::vector<int>{c.status}) << std::get<json>(c.args).dump();
  }
}

TEST_F(ProcessPluginTest, ExitRefusesACodeThatIsNotA32BitInteger) {
  const std::string prefix = "invalid args `code` for command `exit`: ";
  const struct {
    Payload args;
    std::string error;
  } cases[] = {
      {json{{"code", "1"}}, prefix + "invalid type: string, expected a 32-bit integer"},
      {json{{"code", 1.5}}, prefix + "invalid type: floating point, expected a 32-bit integer"},
      {json{{"code", true}}, prefix + "invalid type: boolean, expected a 32-bit integer"},
      {json{{"code", 2147483648LL}},
       prefix + "invalid value: integer `2147483648`, expected a 32-bit integer"},
      {json{{"code", -2147483649LL}},
       prefix + "invalid value: integer `-2147483649`, expected a 32-bit integer"},
      {std::vector<std::uint8_t>{1},
       prefix + "command exit expected a value for key code but the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    const auto answer = run("exit", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.body, c.error);
  }
  // None of the refused calls reached the exit callback.
  EXPECT_TRUE(harness.exits.empty());
}

TEST_F(ProcessPluginTest, RestartAsksTheShellToRestart) {
  const auto answer = run("restart", json::object());
  EXPECT_TRUE(answer.ok);
  // Restart answers with JSON null and does not exit.
  EXPECT_EQ(answer.body, "null");
  EXPECT_EQ(harness.restarts, 1);
  EXPECT_TRUE(harness.exits.empty());
}

TEST_F(ProcessPluginTest, LeavesOtherCommandsToTheShell) {
  auto answers = std::make_shared<Answers>();
  auto c = testing::call("plugin:process|kill", json::object(), answers);
  // "kill" is not handled, and nothing is recorded.
  EXPECT_FALSE(plugin.handle("kill", c));
  EXPECT_EQ(harness.restarts, 0);
  EXPECT_TRUE(harness.exits.empty());
}

}  // namespace
}  // namespace tallowick::shell
