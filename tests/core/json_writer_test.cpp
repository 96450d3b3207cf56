/*
 * Checks the JSON writer, which builds compact JSON text itself. json_string quotes and escapes
 * text, and the serialize functions write data, disconnect and port-list events with their members
 * in a fixed order. Outputs are compared byte for byte or read back with nlohmann::json to show
 * they are valid JSON holding the same values. A data event can also be built in two calls,
 * begin_data_event with the bytes and then finish_data_event with the time stamp, and must match
 * the one-call form.
 */
#include "main/core/json_writer.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/core/hex_codec.h"
#include "printable.h"

namespace tallowick::core {
namespace {

struct EscapeCase {
  std::string text;
  std::string json;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << printable(c.text);
}

class EscapesString : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapesString, AsRfc8259Asks) {
  EXPECT_EQ(json_string(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapesString,
    testing::Values(EscapeCase{"", R"("")"}, EscapeCase{"plain", R"("plain")"},
                    EscapeCase{"a\"b\\c", R"("a\"b\\c")"},
                    EscapeCase{"\b\t\n\f\r", R"("\b\t\n\f\r")"},
                    EscapeCase{std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
                    EscapeCase{"/dev/ttyUSB0", R"("/dev/ttyUSB0")"},  // the slash stays as it is
                    EscapeCase{"\x7F", "\"\x7F\""},
                    EscapeCase{"caf\u00e9 \u20ac \U0001F600", "\"caf\u00e9 \u20ac \U0001F600\""},
                    // ill-formed UTF-8 becomes U+FFFD, one per ill-formed run
                    EscapeCase{"a\xFF"
                               "b",
                               "\"a\uFFFDb\""},
                    EscapeCase{"\xE2\x82", "\"\uFFFD\""},
                    EscapeCase{"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // an encoded surrogate
                    EscapeCase{"\xC0\xAF", "\"\uFFFD\uFFFD\""}));          // an overlong slash

// The struct overload writes the given hex text as is, the bytes as unsigned decimals and the time
// stamp across the whole u64 range.
TEST(SerializeDataEvent, WritesMembersInDeclaredOrder) {
  EXPECT_EQ(serialize_data_event({"01 AB", {0x01, 0xAB}, 1700000000123}),
            R"({"hex":"01 AB","bytes":[1,171],"timestamp":1700000000123})");
  EXPECT_EQ(serialize_data_event({"", {}, 0}), R"({"hex":"","bytes":[],"timestamp":0})");
  EXPECT_EQ(serialize_data_event({"FF", {0xFF}, 18446744073709551615u}),
            R"({"hex":"FF","bytes":[255],"timestamp":18446744073709551615})");
}

// Reads the writer's output back: compact JSON whose members, in declared
// order, are the hex text of `bytes`, the bytes and the time stamp.
void expect_event_of(const std::string& written, const std::vector<std::uint8_t>& bytes,
                     std::uint64_t timestamp) {
  // ordered_json keeps members in text order, so the key list below shows the writer's order.
  // dump() matching the input shows the output is compact, with no spaces.
  const auto parsed = nlohmann::ordered_json::parse(written);
  EXPECT_EQ(parsed.dump(), written);
  std::vector<std::string> members;
  for (const auto& member : parsed.items()) {
    members.push_back(member.key());
  }
  EXPECT_EQ(members, (std::vector<std::string>{"hex", "bytes", "timestamp"}));
  // In the forms built from raw bytes, the hex member must be exactly what format_hex gives for
  // those bytes.
  EXPECT_EQ(parsed.at("hex"), format_hex(bytes));
  EXPECT_EQ(parsed.at("bytes").get<std::vector<unsigned>>(),
            std::vector<unsigned>(bytes.begin(), bytes.end()));
  EXPECT_EQ(parsed.at("timestamp").get<std::uint64_t>(), timestamp);
}

TEST(SerializeDataEvent, FromTheBytesReadsBackAsTheEventOfThoseBytes) {
  std::vector<std::uint8_t> every_value(256);
  for (std::size_t i = 0; i < every_value.size(); ++i) {
    every_value[i] = static_cast<std::uint8_t>(255 - i);
  }
  // Every byte value, in an order that shows any loss or reordering.
  std::vector<std::uint8_t> long_chunk(1024);
  for (std::size_t i = 0; i < long_chunk.size(); ++i) {
    // Multiplying by 7, which is odd, reaches all 256 values within each block of 256 indices, and
    // adding i/256 shifts each block so the blocks differ from one another.
    long_chunk[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
  }
  const std::vector<std::vector<std::uint8_t>> chunks{{}, {0x00}, {0x7E}, every_value, long_chunk};
  for (const auto& chunk : chunks) {
    // ~0ull is the u64 maximum, the largest time stamp the writer must carry.
    for (const std::uint64_t timestamp : {0ull, 1700000000123ull, ~0ull}) {
      SCOPED_TRACE(chunk.size());
      expect_event_of(serialize_data_event(chunk, timestamp), chunk, timestamp);
      // finish_data_event appends to the string that begin_data_event returned, so the two must be
      // called in this order on the same string.
      std::string in_two_steps = begin_data_event(chunk);
      finish_data_event(in_two_steps, timestamp);
      expect_event_of(in_two_steps, chunk, timestamp);
    }
  }
}

TEST(SerializeDataEvent, WritesTheGivenHexTextAsAJsonString) {
  EXPECT_EQ(serialize_data_event({"a\"b", {}, 7}), R"({"hex":"a\"b","bytes":[],"timestamp":7})");
}

TEST(SerializeDisconnectEvent, WritesTheReason) {
  EXPECT_EQ(serialize_disconnect_event({"Port closed (EOF)"}),
            R"x({"reason":"Port closed (EOF)"})x");
  EXPECT_EQ(serialize_disconnect_event({"Read error: \"x\"\n"}),
            R"({"reason":"Read error: \"x\"\n"})");
}

// Every record writes all five members, std::nullopt as null; the other test shows an empty string
// staying an empty string.
TEST(SerializePortRecords, WritesAbsentStringsAsNull) {
  const std::vector<PortRecord> records{
      {"/dev/ttyUSB0", "USB", "FTDI", "FT232R", std::nullopt},
      {"/dev/rfcomm0", "Bluetooth", std::nullopt, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(serialize_port_records(records),
            R"([{"port_name":"/dev/ttyUSB0","port_type":"USB","manufacturer":"FTDI",)"
            R"("product":"FT232R","serial_number":null},)"
            R"({"port_name":"/dev/rfcomm0","port_type":"Bluetooth","manufacturer":null,)"
            R"("product":null,"serial_number":null}])");
  EXPECT_EQ(serialize_port_records({}), "[]");
}

TEST(SerializePortRecords, OutputReadsBackAsTheSameTexts) {
  // Control characters, quotes, backslashes, a tab and U+2028 must all survive escaping and parse
  // back unchanged.
  const std::vector<PortRecord> records{{"/dev/tty\x01\"\\", "USB", "M\u00fcller\t", "", "\u2028"}};
  const auto parsed = nlohmann::json::parse(serialize_port_records(records));
  EXPECT_EQ(parsed[0]["port_name"], "/dev/tty\x01\"\\");
  EXPECT_EQ(parsed[0]["manufacturer"], "M\u00fcller\t");
  EXPECT_EQ(parsed[0]["product"], "");
  EXPECT_EQ(parsed[0]["serial_number"], "\u2028");
}

}  // namespace
}  // namespace tallowick::core
