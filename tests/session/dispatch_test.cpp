// The dispatcher as the page meets it: names, arguments, inline port listing
// and the answers of an empty state.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session_harness.h"

namespace tallowick::session::testing {
namespace {

using nlohmann::json;

// Names match exactly, including case and spaces. For any other name, dispatch returns false and
// leaves the reply pending and uncalled, so the shell can still answer the call itself.
TEST(Dispatch, LeavesOtherNamesToTheShellUnanswered) {
  Harness harness;
  for (const char* name : {"Connect", "connect ", " send", "SEND", "plugin:updater|check", ""}) {
    SCOPED_TRACE(name);
    bool answered = false;
    shell::Invocation call{name, json::object(), "main",
                           shell::Reply([&](const shell::Answer&) { answered = true; })};
    EXPECT_FALSE(harness.dispatch(call));
    EXPECT_TRUE(call.reply.pending());
    EXPECT_FALSE(answered);
  }
}

// Each case is one command, the payload it is called with, and the exact failure text the
// dispatcher must answer.
struct ArgumentCase {
  const char* command;
  shell::Payload args;
  const char* expected;
};

// The error names the first argument that cannot be read, and for send, data is checked before
// format. A bytes payload has no keys, and a JSON array gives no named keys, so both report data,
// or config, as missing. For connect, the config object itself is parsed, so a config without
// port_name fails on that field.
TEST(Dispatch, RefusesUnreadableArgumentsBeforeTheCommandRuns) {
  const std::vector<std::uint8_t> raw{1, 2, 3};
  const std::vector<ArgumentCase> cases{
      {"send", json::object(),
       "invalid args `data` for command `send`: command send missing required key data"},
      {"send", json{{"data", "01"}},
       "invalid args `format` for command `send`: command send missing required key format"},
      {"send", json{{"data", 42}, {"format", "hex"}},
       "invalid args `data` for command `send`: invalid type: integer `42`, expected a string"},
      {"send", json{{"data", "01"}, {"format", nullptr}},
       "invalid args `format` for command `send`: invalid type: null, expected a string"},
      {"send", raw,
       "invalid args `data` for command `send`: command send expected a value for key data but "
       "the IPC call used a bytes payload"},
      {"send", json::array({"01", "hex"}),
       "invalid args `data` for command `send`: command send missing required key data"},
      {"send_virtual", json{{"data", "01"}},
       "invalid args `format` for command `send_virtual`: command send_virtual missing required "
       "key format"},
      {"send_virtual", json{{"data", json::array()}, {"format", "hex"}},
       "invalid args `data` for command `send_virtual`: invalid type: sequence, expected a "
       "string"},
      {"connect", json::object(),
       "invalid args `config` for command `connect`: command connect missing required key "
       "config"},
      {"connect", raw,
       "invalid args `config` for command `connect`: command connect expected a value for key "
       "config but the IPC call used a bytes payload"},
      {"connect", json{{"config", {{"baud_rate", 9600}}}},
       "invalid args `config` for command `connect`: missing field `port_name`"},
  };
  Harness harness;
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(harness.call(c.command, c.args), failure(c.expected));
  }
}

// Unknown members are dropped, and a member named state does not take the application's place. The
// send reaches "Not connected" before the invalid hex "zz" is read. Disconnect takes no arguments,
// so it accepts even a bytes payload.
TEST(Dispatch, IgnoresMembersNoArgumentNames) {
  Harness harness;
  // `state` and `app` always come from the application, never from the page.
  EXPECT_EQ(harness.call("send", json{{"state", nullptr}, {"data", "zz"}, {"format", "hex"}}),
            failure("Not connected"));
  EXPECT_EQ(harness.call("disconnect", json{{"force", true}, {"state", 1}}), null_answer());
  EXPECT_EQ(harness.call("disconnect", std::vector<std::uint8_t>{1}), null_answer());
}

// The enumerator returns one USB port with only a manufacturer and one PCI port with no USB
// details. The answer is set before dispatch returns. Each port becomes five keys, and any detail
// that is absent is written as null.
TEST(Dispatch, ListsPortsWithinTheCall) {
  const auto ports = [] {
    serial::UsbInfo usb;
    usb.manufacturer = "FTDI";
    return Expected<std::vector<serial::PortInfo>>(std::vector<serial::PortInfo>{
        {"/dev/ttyUSB0", serial::BusType::Usb, usb},
        {"/dev/ttyS0", serial::BusType::Pci, std::nullopt},
    });
  };
  Harness harness(ports);
  std::optional<shell::Answer> answer;
  shell::Invocation call{"list_available_ports", json{{"ignored", 1}}, "main",
                         shell::Reply([&](shell::Answer a) { answer = std::move(a); })};
  ASSERT_TRUE(harness.dispatch(call));
  ASSERT_TRUE(answer.has_value()) << "answered inside the call";
  EXPECT_EQ(
      *answer,
      shell::Answer(
          {true,
           R"([{"port_name":"/dev/ttyUSB0","port_type":"USB","manufacturer":"FTDI",)"
           R"("product":null,"serial_number":null},{"port_name":"/dev/ttyS0",)"
           R"("port_type":"PCI","manufacturer":null,"product":null,"serial_number":null}])"}));
}

// A failed Expected is answered as "Protocol error: Failed to enumerate ports: " followed by its
// message. An enumerator that throws still yields a failed answer, and the exception does not
// escape the call.
TEST(Dispatch, ReportsAFailedEnumeration) {
  Harness failing([] { return Expected<std::vector<serial::PortInfo>>(fail("no /sys")); });
  EXPECT_EQ(failing.call("list_available_ports"),
            failure("Protocol error: Failed to enumerate ports: no /sys"));
  Harness throwing(
      []() -> Expected<std::vector<serial::PortInfo>> { throw std::runtime_error("broken"); });
  EXPECT_FALSE(throwing.call("list_available_ports").ok);
}

// With no session, send fails with "Not connected" before its text is checked, even for invalid
// hex or empty ascii. Disconnect and virtual_port_status answer null, a repeat included, and
// nothing is emitted.
TEST(Dispatch, AnswersFromTheEmptyStateAtStart) {
  Harness harness;
  EXPECT_EQ(harness.send("not hex", "hex"), failure("Not connected"));
  EXPECT_EQ(harness.send("", "ascii"), failure("Not connected"));
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  EXPECT_EQ(harness.call("disconnect"), null_answer());
  EXPECT_EQ(harness.call("virtual_port_status"), null_answer());
  EXPECT_TRUE(harness.sink->events().empty());
}

// Creation is refused whatever arguments are given. Status and destroy answer null on the empty
// slot, twice in a row. send_virtual checks the slot before reading the hex, so empty, invalid and
// valid text all fail the same way.
TEST(Dispatch, RefusesVirtualPortsAndAnswersTheEmptySlot) {
  Harness harness;
  const auto refused = failure("Virtual serial ports are only supported on macOS");
  EXPECT_EQ(harness.call("create_virtual_port"), refused);
  EXPECT_EQ(harness.call("create_virtual_port", json{{"path", "/dev/ttyV0"}}), refused);
  EXPECT_EQ(harness.call("virtual_port_status"), null_answer());
  EXPECT_EQ(harness.call("destroy_virtual_port"), null_answer());
  EXPECT_EQ(harness.call("destroy_virtual_port"), null_answer());
  for (const char* data : {"", "zz", "01 02"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(harness.call("send_virtual", json{{"data", data}, {"format", "hex"}}),
              failure("Virtual port not active"));
  }
}

}  // namespace
}  // namespace tallowick::session::testing
