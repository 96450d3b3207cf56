/*
 * Checks how accept_call validates a call posted by the page against the bridge token, how
 * reply_envelope wraps an answer as JSON for the page, and the token and bridge-script helpers.
 * Every refusal case starts from one well-formed call and spoils a single field, so the reason it
 * gets points at that field. The order of checks matters: the token comes first, so a call with a
 * wrong token is refused for the token whatever else is wrong with it.
 */
#include "shell/ipc/bridge_call.h"

#include <gtest/gtest.h>

#include "shell/ipc/bridge_script.h"
#include "shell/ipc/bridge_token.h"

namespace tallowick::shell {
namespace {

// The expected token handed to accept_call. A call must carry exactly this string.
constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// A call that passes every check. Each test changes only what it examines.
PostedCall good() {
  PostedCall p;
  p.is_object = true;
  p.token = std::string(kToken);
  p.id = 7;
  p.cmd = "connect";
  p.args = nlohmann::json{{"config", {{"port_name", "/dev/ttyS0"}}}};
  return p;
}

TEST(BridgeCall, AcceptsAWellFormedCall) {
  auto call = accept_call(good(), kToken);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->cmd, "connect");
  EXPECT_EQ(std::get<nlohmann::json>(call->args)["config"]["port_name"], "/dev/ttyS0");
}

// A missing args field and a JSON null both reach the command as an empty object.
TEST(BridgeCall, AbsentOrNullArgsBecomeAnEmptyObject) {
  for (auto args : {decltype(PostedCall::args){PostedCall::Absent{}},
                    decltype(PostedCall::args){nlohmann::json(nullptr)}}) {
    auto p = good();
    p.args = args;
    auto call = accept_call(p, kToken);
    ASSERT_TRUE(call);
    EXPECT_EQ(std::get<nlohmann::json>(call->args), nlohmann::json::object());
  }
}

// A byte payload stays in the byte-vector alternative and is not turned into a JSON array.
TEST(BridgeCall, KeepsBytesAsBytes) {
  auto p = good();
  p.args = std::vector<std::uint8_t>{0, 255};
  auto call = accept_call(p, kToken);
  ASSERT_TRUE(call);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->args), (std::vector<std::uint8_t>{0, 255}));
}

TEST(BridgeCall, RefusesWithAReason) {
  struct Case {
    const char* name;
    void (*spoil)(PostedCall&);
    std::string_view reason;
  };
  // Captureless lambdas convert to the plain function pointer in Case. The id must be a whole,
  // non-negative, finite number, so -1, 1.5 and infinity are refused.
  const Case cases[] = {
      {"not an object", [](PostedCall& p) { p.is_object = false; }, kNotAnObject},
      {"no token", [](PostedCall& p) { p.token.reset(); }, kBadToken},
      {"wrong token", [](PostedCall& p) { p.token = std::string(kToken.size(), 'a'); }, kBadToken},
      {"token prefix", [](PostedCall& p) { p.token = std::string(kToken.substr(0, 8)); },
       kBadToken},
      {"empty token", [](PostedCall& p) { p.token = ""; }, kBadToken},
      // The token is checked first: a stranger learns nothing about the rest.
      {"wrong token, bad name",
       [](PostedCall& p) {
         // Both the token and the command are wrong, yet the answer names only the token.
         p.token = "x";
         p.cmd.reset();
       },
       kBadToken},
      {"no command", [](PostedCall& p) { p.cmd.reset(); }, kBadCommand},
      {"empty command", [](PostedCall& p) { p.cmd = ""; }, kBadCommand},
      {"no id", [](PostedCall& p) { p.id.reset(); }, kBadId},
      {"negative id", [](PostedCall& p) { p.id = -1; }, kBadId},
      {"fractional id", [](PostedCall& p) { p.id = 1.5; }, kBadId},
      {"infinite id", [](PostedCall& p) { p.id = 1.0 / 0.0; }, kBadId},
      {"array args", [](PostedCall& p) { p.args = nlohmann::json::array({1}); }, kBadArgs},
      {"string args", [](PostedCall& p) { p.args = nlohmann::json("x"); }, kBadArgs},
      {"other args", [](PostedCall& p) { p.args = PostedCall::Other{}; }, kBadArgs},
  };
  for (const auto& c : cases) {
    auto p = good();
    c.spoil(p);
    auto call = accept_call(p, kToken);
    ASSERT_FALSE(call) << c.name;
    EXPECT_EQ(call.error(), c.reason) << c.name;
  }
}

// A success embeds its body as a raw JSON value under "value". A failure carries its body as an
// escaped string under "error".
TEST(BridgeCall, ReplyEnvelopes) {
  EXPECT_EQ(reply_envelope({true, "null"}), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope({true, R"({"a":[1]})"}), R"({"ok":true,"value":{"a":[1]}})");
  EXPECT_EQ(reply_envelope({false, "Invalid \"hex\"\n"}),
            R"({"ok":false,"error":"Invalid \"hex\"\n"})");
  // A broken success never reaches the page as script text.
  EXPECT_EQ(reply_envelope({true, "1]);alert(1"}),
            R"({"ok":false,"error":"the command answered with invalid JSON"})");
  // An empty body is not JSON either, so it too becomes the failure envelope.
  EXPECT_EQ(reply_envelope({true, ""}),
            R"({"ok":false,"error":"the command answered with invalid JSON"})");
  // Invalid UTF-8 in a message is replaced, not a failure.
  EXPECT_TRUE(nlohmann::json::accept(reply_envelope({false, "bad \xff byte"})));
}

// Each token is 64 lowercase hex characters and two calls differ. token_matches refuses a pair of
// empty strings, so an empty token never matches.
TEST(BridgeToken, IsFreshRandomHex) {
  auto a = make_bridge_token();
  auto b = make_bridge_token();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(token_matches(*a, *a));
  EXPECT_FALSE(token_matches(*a, *b));
  EXPECT_FALSE(token_matches("", ""));
}

// The placeholders "@TOKEN@" and "@ORIGIN@" are each replaced by a quoted literal, and none of
// them is left in the script.
TEST(BridgeScript, CarriesTokenAndOriginAsStringLiterals) {
  const auto script = bridge_script("abc123", "tallowick://localhost");
  EXPECT_NE(script.find(R"(const token = "abc123";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const origin = "tallowick://localhost";)"), std::string::npos);
  EXPECT_EQ(script.find("@TOKEN@"), std::string::npos);
  EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
  EXPECT_NE(script.find("__TALLOWICK__"), std::string::npos);
}

TEST(BridgeScript, IsInjectedByTheOriginsSchemeAndHost) {
  EXPECT_EQ(bridge_script_pattern("tallowick://localhost"), "tallowick://localhost/*");
  // The development server's page: a pattern with its port would match nothing.
  EXPECT_EQ(bridge_script_pattern("http://localhost:1420"), "http://localhost/*");
}

}  // namespace
}  // namespace tallowick::shell
