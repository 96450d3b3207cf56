/*
 * Checks the serial-config reader against JSON texts. parse_serial_config_value accepts an object
 * or a positional array and returns either a SerialConfig or an error message. parse_serial_config
 * first takes the config member out of a command's arguments, and parse_serial_config_object reads
 * an object directly. Good cases compare the whole result with a config built by config_of from
 * its defaults. Bad cases compare the exact error text, so the wording and the order in which
 * members are checked are both under test. lookup_config_key is checked for exact, case-sensitive
 * key matching.
 */
#include "main/core/config_reader.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "printable.h"

namespace tallowick::core {
namespace {

using nlohmann::json;

// The defaults here (9600 baud, 8 data bits, 1 stop bit, no parity, no flow control, 1000 ms
// timeout) must match the reader's own defaults, because every case that omits a member relies on
// them.
SerialConfig config_of(std::string port, std::uint32_t baud = 9600, std::uint8_t data = 8,
                       std::uint8_t stop = 1, Parity parity = Parity::None,
                       FlowControl flow = FlowControl::None, std::uint64_t timeout = 1000) {
  // The brace list relies on SerialConfig's members being declared as port, baud, data bits, stop
  // bits, parity, flow control, timeout.
  return {std::move(port), baud, data, stop, parity, flow, timeout};
}

struct GoodCase {
  std::string config;  // JSON text of the `config` value
  SerialConfig expected;
};

// Prints only the JSON text through printable, so a failing parameter is shown by its input rather
// than as a byte dump of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << printable(c.config);
}

class ReadsConfig : public testing::TestWithParam<GoodCase> {};

TEST_P(ReadsConfig, FromJsonText) {
  auto config = parse_serial_config_value(json::parse(GetParam().config));
  // ASSERT ends the test on failure, so the dereference below never runs on an error value; the
  // streamed error text says why parsing failed.
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(*config, GetParam().expected);
}

// Key order in the text does not matter and missing members take the defaults; the third case
// shows baud at the u32 maximum and timeout at the u64 maximum being accepted, and an empty port
// name passing.
INSTANTIATE_TEST_SUITE_P(
    Objects, ReadsConfig,
    testing::Values(
        GoodCase{R"({"port_name":"/dev/ttyUSB0"})", config_of("/dev/ttyUSB0")},
        GoodCase{R"({"timeout_ms":0,"flow_control":"hardware","parity":"even","stop_bits":2,
                     "data_bits":5,"baud_rate":115200,"port_name":"COM3"})",
                 config_of("COM3", 115200, 5, 2, Parity::Even, FlowControl::Hardware, 0)},
        GoodCase{R"({"port_name":"","baud_rate":4294967295,"timeout_ms":18446744073709551615})",
                 config_of("", 4294967295u, 8, 1, Parity::None, FlowControl::None,
                           18446744073709551615u)},
        // ranges only: the port decides about 9 data bits
        GoodCase{R"({"port_name":"p","data_bits":9,"stop_bits":0})", config_of("p", 9600, 9, 0)},
        // the last of a repeated key wins
        GoodCase{R"({"port_name":"a","baud_rate":"x","baud_rate":300,"port_name":"b"})",
                 config_of("b", 300)},
        // unknown keys are skipped unread
        GoodCase{R"({"port_name":"p","flowControl":7,"Port_name":1,"extra":{"x":[]}})",
                 config_of("p")},
        GoodCase{R"({"port_name":"p","parity":{"odd":null},"flow_control":{"software":null}})",
                 config_of("p", 9600, 8, 1, Parity::Odd, FlowControl::Software)},
        // the reader holds -0 as the integer 0
        GoodCase{R"({"port_name":"p","baud_rate":-0})", config_of("p", 0)},
        GoodCase{R"({"port_name":"p","data_bits":255,"stop_bits":255})",
                 config_of("p", 9600, 255, 255)},
        GoodCase{R"({"port_name":"\u00e9\n\"/x"})", config_of("\u00e9\n\"/x")}));

// Array elements are positional in config_of's parameter order, and trailing elements may be left
// off to take the defaults, so ["COM1",19200] sets only port and baud.
INSTANTIATE_TEST_SUITE_P(Arrays, ReadsConfig,
                         testing::Values(GoodCase{R"(["COM1"])", config_of("COM1")},
                                         GoodCase{R"(["COM1",19200])", config_of("COM1", 19200)},
                                         GoodCase{R"(["COM1",19200,7,2,"odd",{"hardware":null},5])",
                                                  config_of("COM1", 19200, 7, 2, Parity::Odd,
                                                            FlowControl::Hardware, 5)}));

struct BadCase {
  std::string config;
  std::string failure;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << printable(c.config);
}

class RefusesConfig : public testing::TestWithParam<BadCase> {};

TEST_P(RefusesConfig, WithReadersMessage) {
  auto config = parse_serial_config_value(json::parse(GetParam().config));
  // Asserting failure first keeps error() from being read on a value that holds a config.
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), GetParam().failure);
}

// Anything that is neither object nor array is refused before any member is read; the message
// names the value's kind and, for scalars, its text.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesConfig,
    testing::Values(
        BadCase{"null", "invalid type: null, expected struct SerialConfig"},
        BadCase{"true", "invalid type: boolean `true`, expected struct SerialConfig"},
        BadCase{"12", "invalid type: integer `12`, expected struct SerialConfig"},
        BadCase{"1.5", "invalid type: floating point `1.5`, expected struct SerialConfig"},
        BadCase{R"("COM1")", "invalid type: string \"COM1\", expected struct SerialConfig"}));

// nlohmann::json keeps object members sorted by key, so in the third case baud_rate comes before
// stop_bits and its error is the one reported; for the same reason a badly typed timeout_ms is
// reported instead of the missing port_name. Numbers above the u64 range or below the i64 range
// are held by the parser as doubles, so they fail as floating point values with reformatted text,
// not as out-of-range integers.
INSTANTIATE_TEST_SUITE_P(
    Objects, RefusesConfig,
    testing::Values(
        BadCase{"{}", "missing field `port_name`"},
        BadCase{R"({"Port_name":"p","flowControl":"hardware"})", "missing field `port_name`"},
        // members are read in key order, before the missing field is noticed
        BadCase{R"({"stop_bits":"1","baud_rate":"9600","port_name":"p"})",
                R"(invalid type: string "9600", expected u32)"},
        BadCase{R"({"timeout_ms":"5"})", R"(invalid type: string "5", expected u64)"},
        BadCase{R"({"port_name":5})", "invalid type: integer `5`, expected a string"},
        BadCase{R"({"port_name":null})", "invalid type: null, expected a string"},
        BadCase{R"({"port_name":"p","data_bits":300})",
                "invalid value: integer `300`, expected u8"},
        BadCase{R"({"port_name":"p","stop_bits":-1})", "invalid value: integer `-1`, expected u8"},
        BadCase{R"({"port_name":"p","baud_rate":-9600})",
                "invalid value: integer `-9600`, expected u32"},
        BadCase{R"({"port_name":"p","baud_rate":4294967296})",
                "invalid value: integer `4294967296`, expected u32"},
        BadCase{R"({"port_name":"p","baud_rate":9600.0})",
                "invalid type: floating point `9600.0`, expected u32"},
        BadCase{R"({"port_name":"p","baud_rate":1e3})",
                "invalid type: floating point `1000.0`, expected u32"},
        BadCase{R"({"port_name":"p","timeout_ms":18446744073709551616})",
                "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        BadCase{R"({"port_name":"p","timeout_ms":-9223372036854775809})",
                "invalid type: floating point `-9.223372036854776e18`, expected u64"},
        BadCase{R"({"port_name":"p","timeout_ms":1e30})",
                "invalid type: floating point `1e30`, expected u64"},
        BadCase{R"({"port_name":"p","timeout_ms":[1]})", "invalid type: sequence, expected u64"},
        BadCase{R"({"port_name":"p","data_bits":{}})", "invalid type: map, expected u8"},
        BadCase{R"({"port_name":"p","data_bits":false})",
                "invalid type: boolean `false`, expected u8"},
        BadCase{R"({"port_name":"p","parity":null})", "invalid type: null, expected string or map"},
        BadCase{R"({"port_name":"p","parity":"Odd"})",
                "unknown variant `Odd`, expected one of `none`, `odd`, `even`"},
        BadCase{R"({"port_name":"p","parity":{"odd":1}})",
                "invalid type: integer `1`, expected unit"},
        BadCase{R"({"port_name":"p","flow_control":"rts"})",
                "unknown variant `rts`, expected one of `none`, `hardware`, `software`"}));

// Elements are checked in order before the length is: the eight-element case fails on -1 at index
// six, not on its length. The empty array's message names the full count of seven, while an
// overlong array's message names the length it found.
INSTANTIATE_TEST_SUITE_P(
    Arrays, RefusesConfig,
    testing::Values(BadCase{"[]", "invalid length 0, expected struct SerialConfig with 7 elements"},
                    BadCase{R"(["p",9600,8,1,"none","none",1000,null])",
                            "invalid length 8, expected fewer elements in array"},
                    // a null element is a value, not a default
                    BadCase{R"(["p",null])", "invalid type: null, expected u32"},
                    BadCase{"[null]", "invalid type: null, expected a string"},
                    BadCase{R"(["p",9600,8,1,"none","none",-1,0])",
                            "invalid value: integer `-1`, expected u64"},
                    BadCase{R"(["p",9600,8,3.5])",
                            "invalid type: floating point `3.5`, expected u8"}));

// Other members such as data are ignored; a config member of the wrong type gets the value
// reader's message, not the missing-key one.
TEST(ParseSerialConfig, ReadsTheConfigMemberOfTheArguments) {
  auto config = parse_serial_config(json::parse(R"({"config":{"port_name":"p"},"data":1})"));
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->port_name, "p");

  auto bad = parse_serial_config(json::parse(R"({"config":"p"})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), R"(invalid type: string "p", expected struct SerialConfig)");
}

TEST(ParseSerialConfig, MissingMemberGivesTheMissingKeyReason) {
  // null and an array have no config member either, so they share the missing-key message, and the
  // case-sensitive lookup makes "Config" count as absent.
  for (const char* arguments : {"{}", R"({"Config":{"port_name":"p"}})", "null", "[]"}) {
    auto config = parse_serial_config(json::parse(arguments));
    ASSERT_FALSE(config.has_value()) << arguments;
    EXPECT_EQ(config.error(), "command connect missing required key config");
  }
}

// json{...} stores 115200 as a signed integer, while json::parse stores non-negative numbers as
// unsigned, so this checks that the u32 reader accepts both kinds of storage.
TEST(ParseSerialConfig, ValuesBuiltInCodeReadLikeParsedOnes) {
  // a signed non-negative integer, as code (not the parser) makes them
  auto config = parse_serial_config_object(json{{"port_name", "p"}, {"baud_rate", 115200}});
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->baud_rate, 115200u);
}

// A string built in code may hold bytes that are not UTF-8, on which json::dump throws by default.
// The messages instead replace each ill-formed run with U+FFFD. An unknown-variant name goes
// between backticks otherwise unchanged, while an invalid-type string is quoted with its control
// characters escaped.
TEST(ParseSerialConfig, InvalidUtf8InTextsNeverThrows) {
  json object{{"port_name", "p"}, {"parity", "o\xFFx\"\x01"}};
  auto config = parse_serial_config_object(object);
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(),
            "unknown variant `o\uFFFDx\"\x01`, expected one of `none`, `odd`, `even`");

  auto bad_type = parse_serial_config_value(json("\xC3(\n\t\x7F\\"));
  ASSERT_FALSE(bad_type.has_value());
  EXPECT_EQ(bad_type.error(),
            "invalid type: string \"\uFFFD(\\n\\t\\u{7f}\\\\\", expected struct SerialConfig");
}

// Only the exact snake_case names map to fields; a trailing blank, a different case, a prefix or
// an empty key gives no value.
TEST(LookupConfigKey, MatchesExactKeysOnly) {
  EXPECT_EQ(lookup_config_key("port_name"), ConfigField::PortName);
  EXPECT_EQ(lookup_config_key("timeout_ms"), ConfigField::TimeoutMs);
  EXPECT_EQ(lookup_config_key("flow_control"), ConfigField::FlowControl);
  for (const char* other : {"portName", "port_name ", "BAUD_RATE", "", "timeout"}) {
    EXPECT_FALSE(lookup_config_key(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace tallowick::core
